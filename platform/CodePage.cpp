// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <cstddef>
#include <iterator>

namespace platform {

namespace {

// The characters of the bytes 80 to 9F. The five bytes that Windows-1252 leaves undefined stand
// for the C1 control characters of the same number, as they do in Windows.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t characterOf(unsigned char byte)
{
    // Outside the table the byte's number is already the character's, as in Latin-1.
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : byte;
}

char byteOf(char32_t character)
{
    // Characters 80 to 9F are left to the table, which holds just five of them: U+0081 gives byte
    // 81, but U+0080 gives "?".
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (std::size_t i = 0; i < std::size(High); ++i) {
        if (High[i] == character)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

void appendUtf8(std::string &out, char32_t c)
{
    // Three bytes are enough, since the table's entries have 16 bits: U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        appendUtf8(out, characterOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        // The smallest code that needs this many bytes. It refuses overlong forms: C0 80 decodes
        // to 0, below 0x80.
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            minimum = 0x10000;
        }
        // The length is still 0 for a stray continuation byte or a lead from F8 up. A sequence cut
        // off by the end of the text fails here too, before the loop could read past it.
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (next & 0x3Fu);
        }
        if (!valid || code < minimum) {
            out += '?';
            // Only the lead is skipped, so what follows is read afresh: C3 and then "A" gives
            // "?A". A valid character without a byte gives one "?" for its whole sequence.
            ++i;
            continue;
        }
        out += byteOf(code);
        i += length;
    }
    return out;
}

} // namespace platform
