// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DriverFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace backends {

// A driver file's text changed one key at a time, as a careful hand edit would: the key's own
// line gets the new value (its spelling, blanks and trailing comment kept), a new key goes on a
// line of its own at the end, with the file's line break; every other byte stays as it was.
class DriverFileEditor
{
public:
    explicit DriverFileEditor(std::string text = {});

    const std::string &text() const { return m_text; }

    // The value of the first line of the key (any case), or nothing when no line sets it.
    std::optional<std::string> value(std::string_view key) const;
    // The number (from 1) of the first line of the key, or 0.
    std::size_t line(std::string_view key) const;
    // Gives the key `value`; an empty value takes the key's line away (a key left out takes its
    // default). Nothing changes when the key holds that value already.
    void set(std::string_view key, std::string_view value);

    // The text as the driver reads it.
    DriverFileResult parse(std::string_view fileName) const;

private:
    struct Found
    {
        std::size_t number = 0;     // from 1; 0 when not found
        std::size_t begin = 0;      // of the line
        std::size_t next = 0;       // first byte of the next line
        std::size_t valueBegin = 0; // the value, blanks around it left out
        std::size_t valueEnd = 0;
    };
    Found find(std::string_view key) const;
    std::string lineBreak() const;

    std::string m_text;
};

} // namespace backends
