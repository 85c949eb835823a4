// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace motion {

// "'%s' is not a valid integer value", with the whole converted text.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The standard integer conversion: optional leading spaces, one sign, then decimal digits or
// hexadecimal ones after "$", "x", "X", "0x" or "0X", nothing after the digits.
std::int32_t StrToInt(const std::string &text);

// hex set: StrToInt("$" + text); clear: StrToInt(text).
std::int32_t ParseNumber(const std::string &text, bool hex);

} // namespace motion
