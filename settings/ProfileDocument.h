// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The bytes of a profile (INI) file in memory, read and changed by the rules of the Windows
// profile functions: section and key names match case-insensitively, the first section and the
// first key of a name win, blanks around names and values and one pair of quotes around a value
// are dropped on read, ";" starts a comment line. A write changes one line, or adds one, and keeps
// every other byte: a new key goes after the last key of its section, a new section at the end
// without a blank line, each with CR LF; a value is written as it is. Names and values are UTF-8
// here and Windows-1252 in bytes().
class ProfileDocument
{
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string bytes);

    const std::string &bytes() const { return m_bytes; }

    // The stored text, or the default (its trailing spaces removed).
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // With `afterByteOrderMark`, as section() reads: a first section after a UTF-8 byte-order mark
    // is found.
    void writeString(std::string_view section, std::string_view key, std::string_view value,
                     bool afterByteOrderMark = false);

    // A key line of a section, as the file has it (Windows-1252): its name and its value, blanks
    // and one pair of quotes dropped as a read drops them.
    struct Entry
    {
        std::string name;
        std::string value;
        std::size_t line = 0; // from 1
    };
    // Every key line of the first section of the name, in the file's order, or nothing when the
    // file has no such section. With `afterByteOrderMark`, a UTF-8 byte-order mark at the start
    // of the file is not part of the first line (as an editor that saves UTF-8 puts it there).
    std::optional<std::vector<Entry>> section(std::string_view name,
                                              bool afterByteOrderMark = false) const;

    // The lines that open with "[" but hold no "]": meant as section headers, read as neither a
    // section nor a key, so that their keys join the section above.
    struct Line
    {
        std::size_t number = 0; // from 1
        std::string text;       // Windows-1252, blanks around it dropped
    };
    std::vector<Line> brokenHeaders(bool afterByteOrderMark = false) const;

private:
    std::string m_bytes;
};

} // namespace settings
