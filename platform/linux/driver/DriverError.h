// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"
#include "platform/WinApi.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace backends {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// System codes that only the driver reports.
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_BUSY = 170;

// Why the driver could not start: the system code that StartServiceA reports, and one line that
// says what is wrong and how to fix it.
struct DriverError
{
    DWORD code = platform::ERROR_SUCCESS;
    platform::Text reason;
};

// The system code for an errno value met while opening a file or device.
DWORD systemCode(int errnoValue);

// What an errno value means, as the reasons say it.
platform::Text errnoMeaning(int errnoValue);

// A path as the reasons show it: one of more than MaxShownPath characters keeps its start and its
// end with "…" between them, so that the status bar's tooltip stays on the screen.
inline constexpr std::size_t MaxShownPath = 60;
std::string shownPath(std::string_view path);

// Why a file that the driver writes (key `key` of the driver file, described as `what`, e.g.
// "file di traccia") could not be opened, from the errno of the open.
DriverError outputFileError(int errnoValue, const std::string &path, const platform::Text &what,
                            const std::string &key);

// A name of a reason's: a path, a key, a value, a number, never translated.
inline platform::TextArg Name(std::string value)
{
    return platform::TextArg::Name(std::move(value));
}
// A text inside a reason's, translated in turn.
inline platform::TextArg Of(platform::Text value)
{
    return platform::TextArg::Of(std::move(value));
}

// Hexadecimal, upper case, no prefix: how ports are written everywhere in the panel.
std::string hexText(DWORD value);

} // namespace backends
