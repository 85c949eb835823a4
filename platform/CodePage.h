// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Texts on disk are single-byte Windows-1252; in memory they are UTF-8.
namespace platform {

// Every byte has a character: the five that Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D)
// stand for the C1 control characters of the same number, as in Windows, so any file survives a
// read and a write unchanged.
std::string Windows1252ToUtf8(std::string_view bytes);
// Characters without a byte in Windows-1252, and bytes that are not valid UTF-8, become "?".
std::string Utf8ToWindows1252(std::string_view utf8);

} // namespace platform
