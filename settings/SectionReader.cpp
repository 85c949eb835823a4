// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SectionReader.h"

#include "settings/ProfileFile.h"

#include <memory>

namespace settings {

SectionLookup SectionOfFile(const std::string &path, const char *section)
{
    auto ini = std::make_shared<const ProfileFile>(path);
    return
        [ini, name = std::string(section)](const std::string &key) -> std::optional<std::string> {
            // A value never holds a line break, so this default stands for a key that is absent.
            const std::string absent = "\n";
            std::string text = ini->readString(name, key, absent);
            if (text == absent)
                return std::nullopt;
            return text;
        };
}

std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

void SectionReader::bad(const char *key, const std::string &value, const char *accepted)
{
    report(key, "valore \"" + value + "\" non valido; ammessi: " + accepted);
}

void SectionReader::report(const char *key, const std::string &what)
{
    m_problems += std::string("[") + m_section + "] " + key + ": " + what + "\n";
}

std::optional<std::int64_t> SectionReader::number(const char *key, std::int64_t min,
                                                  std::int64_t max, const char *accepted)
{
    const auto text = value(key);
    if (!text)
        return std::nullopt;
    const auto number = WholeNumber(*text);
    if (!number || *number < min || *number > max) {
        bad(key, *text, accepted);
        return std::nullopt;
    }
    return number;
}

} // namespace settings
