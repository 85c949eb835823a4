// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the rig's own sections of the settings file ([Uscita], [Motore]) share: a key's value by
// the profile rules, whole numbers in a range, and the Italian report of the values refused.
namespace settings {

// A value of the section by its key (case-insensitive, the first line of the key wins), or
// nothing when the key is absent.
using SectionLookup = std::function<std::optional<std::string>(const std::string &key)>;

// The lookup of `section` in the settings file at `path`, read once.
SectionLookup SectionOfFile(const std::string &path, const char *section);

// Decimal digits only: no sign, no blank, no unit, no fraction.
std::optional<std::int64_t> WholeNumber(std::string_view text);

// Reads one section's keys and collects one line per value refused.
class SectionReader
{
public:
    SectionReader(const SectionLookup &lookup, const char *section)
        : m_lookup(lookup)
        , m_section(section)
    {}

    std::optional<std::string> value(const char *key) const { return m_lookup(key); }
    void bad(const char *key, const std::string &value, const char *accepted);
    // A line of its own about `key`, after the section's name: "[Uscita] step: manca ...".
    void report(const char *key, const std::string &what);
    // A number of `key` from `min` to `max`, or nothing (absent, or bad and reported).
    std::optional<std::int64_t> number(const char *key, std::int64_t min, std::int64_t max,
                                       const char *accepted);

    bool ok() const { return m_problems.empty(); }
    const std::string &problems() const { return m_problems; }

private:
    const SectionLookup &m_lookup;
    const char *m_section;
    std::string m_problems;
};

} // namespace settings
