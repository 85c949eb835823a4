#pragma once

#include "platform/WinApi.h"

#include <string>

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

// Hexadecimal, upper case, no prefix: how ports are written everywhere in the panel.
std::string hexText(DWORD value);

} // namespace backends
