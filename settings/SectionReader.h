// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the rig's own sections of the settings file ([Uscita], [Motore]) share: a key's value by
// the profile rules and the key table, and the report of the values refused, one text a line.
namespace settings {

// A value of the section by its key spelled as given (case-insensitive, the first line of the key
// wins), or nothing when the key is absent.
using SectionLookup = std::function<std::optional<std::string>(const std::string &key)>;

// A key of the table as a section gives it: the spelling it uses (UTF-8) and its value.
struct FoundKey
{
    std::string spelling;
    std::string value;
    std::size_t line = 0; // in the file, from 1; 0 when not from a file
};
using KeySource = std::function<std::optional<FoundKey>(const RigKey &key)>;

// Each key through `lookup` by its spellings in the table's order, each also as an editor that
// saved UTF-8 has it read as Windows-1252 ("unitÃ\u00A0").
KeySource KeysOfLookup(const SectionLookup &lookup);

// A rig section of a settings document: whether the file has it, its keys by the table, and what
// is wrong with its names (a key the table does not know, a key given twice, in one spelling or
// two), one text each.
struct RigSection
{
    bool present = false;
    std::vector<std::pair<const RigKey *, FoundKey>> keys;
    std::vector<platform::Text> problems;
};
// The first section of the name, a UTF-8 byte-order mark before it skipped.
RigSection ReadRigSection(const ProfileDocument &document, std::string_view section);
KeySource KeysOfSection(const RigSection &section);

// Gives the key `value` in the document by the profile rules: on the line of the key's first
// spelling in its section (any case, either code page), else as a new key in the table's
// spelling; the document stays byte for byte as it was when the key already holds that value.
// The value is written as it is.
void WriteRigValue(ProfileDocument &document, const RigKey &key, std::string_view value);

// The lines of the document that were meant as section headers but hold no "]", one text each.
std::vector<platform::Text> BrokenHeaderProblems(const ProfileDocument &document);

// Reads one section's keys and collects one text per value refused, each naming its key.
class SectionReader
{
public:
    SectionReader(KeySource source, const char *section)
        : m_source(std::move(source))
        , m_section(section)
    {}

    // The table's key of this section by its own spelling; it must be there.
    static const RigKey &key(const char *section, std::string_view name);
    const RigKey &key(std::string_view name) const { return key(m_section, name); }

    std::optional<FoundKey> value(const RigKey &key) const { return m_source(key); }
    std::optional<FoundKey> value(std::string_view name) const { return value(key(name)); }
    // "[Uscita] step: valore "D9" non valido; ammessi: ...".
    void bad(const RigKey &key, const FoundKey &found);
    // "[Uscita] step: manca (modo = step/dir); ammessi: ...".
    void missingForStepDir(const RigKey &key);
    // "[Motore] accelerazione: manca; le altre chiavi della rampa ...".
    void missingForRamp(const RigKey &key);
    // A number of the key in its range, or nothing (absent, or bad and reported).
    std::optional<std::int64_t> number(std::string_view name);
    // The index of a Choice's word, or nothing (absent, or bad and reported).
    std::optional<std::size_t> choice(std::string_view name);

    bool ok() const { return m_problems.empty(); }
    const std::vector<platform::Text> &problems() const { return m_problems; }

private:
    KeySource m_source;
    const char *m_section;
    std::vector<platform::Text> m_problems;
};

// The message about a section's problems: the lines, then `closing` (filled with the section's
// name), one a line; empty when there are no lines.
platform::Text SectionReport(const char *section, const std::vector<platform::Text> &lines,
                             platform::TextSource closing);
// "Le impostazioni di [%1] non sono applicate: il pannello non muove il motore finché non sono
// corrette."
platform::TextSource MotionRefusedClosing();

} // namespace settings
