// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Convert.h"

#include <optional>

namespace motion {

namespace {

// Converts text to signed 32-bit integers in decimal or hexadecimal. StrToInt hands the text to
// convert, which answers bad input with an empty optional, and turns that into an EConvertError
// quoting the text; ParseNumber only adds a "$" in front for hexadecimal. The scan moves a single
// index over blanks, sign and base prefix, then demands a digit from each remaining character, so
// a trailing blank is refused.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::int32_t> convert(const std::string &text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, blanks alone, a bare sign and a bare prefix such as "0x" end here; a lone "0"
    // still has its digit left and converts.
    if (i == n)
        return std::nullopt;

    if (hex) {
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            // Leading zeros are not counted, so "$00000000FF" gives 255, while a ninth significant
            // digit is refused before the shift can push bits out.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = value << 4 | std::uint32_t(digit);
        }
        // The 32 bits are a signed number; a sign in front negates it with wrap-around, so
        // "-$80000000" stays -2147483648.
        if (negative)
            value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    std::int64_t magnitude = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::int32_t StrToInt(const std::string &text)
{
    if (const auto value = convert(text))
        return *value;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

std::int32_t ParseNumber(const std::string &text, bool hex)
{
    // The "$" comes first, so in hexadecimal a sign or blank in the text fails as a digit: "-378"
    // becomes "$-378" and throws.
    return hex ? StrToInt("$" + text) : StrToInt(text);
}

} // namespace motion
