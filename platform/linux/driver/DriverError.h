// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Why the driver could not start: the system code that StartServiceA reports, and one line in
// Italian that says what is wrong and how to fix it.
struct DriverError
{
    DWORD code = platform::ERROR_SUCCESS;
    std::string reason;
};

// The system code for an errno value met while opening a file or device.
DWORD systemCode(int errnoValue);

// What an errno value means, in Italian, as the reasons say it.
std::string errnoMeaning(int errnoValue);

// A path as the reasons show it: one of more than MaxShownPath characters keeps its start and its
// end with "…" between them, so that the status bar's tooltip stays on the screen.
inline constexpr std::size_t MaxShownPath = 60;
std::string shownPath(std::string_view path);

// Why a file that the driver writes (key `key` of the driver file, described as `what`, e.g.
// "file di traccia") could not be opened, from the errno of the open.
DriverError outputFileError(int errnoValue, const std::string &path, const std::string &what,
                            const std::string &key);

// Hexadecimal, upper case, no prefix: how ports are written everywhere in the panel.
std::string hexText(DWORD value);

} // namespace backends
