// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstddef>

// What the port access layer and the port driver agree on: the driver's device, its control
// codes, the record that function 2 takes, and the request and reply of function 5.
namespace platform::portdriver {

inline constexpr const char *DevicePath = "\\\\.\\TAVRENIO";
inline constexpr DWORD DeviceType = 0x80FF;
inline constexpr DWORD FunctionWrite = 2;
inline constexpr DWORD FunctionDirectOn = 3;
inline constexpr DWORD FunctionDirectOff = 4;
inline constexpr DWORD FunctionRead = 5;

constexpr DWORD controlCode(DWORD function)
{
    return CTL_CODE(DeviceType, function, METHOD_BUFFERED, FILE_ANY_ACCESS);
}

// The input of function 2: port, width and value, three 32-bit little-endian integers in this
// order, no header and no gaps.
inline constexpr std::size_t WriteRecordSize = 12;

// The input of function 5: port and width, two 32-bit little-endian integers. Its output: the
// value read and the mask of its bits that are input lines wired to something (0: the port has
// no inputs here), two 32-bit little-endian integers. A read that cannot be done fails the
// request (ERROR_READ_FAULT) and leaves the output alone.
inline constexpr std::size_t ReadRecordSize = 8;
inline constexpr std::size_t ReadReplySize = 8;
inline constexpr DWORD ERROR_READ_FAULT = 30;

// The parallel port's status register, a read at base + 1: bits 3 to 7 are the status lines S3
// to S7 (pins 15, 13, 12, 10 and 11). The port's hardware inverts S7 (BUSY), so a high pin reads
// 0 there; every back end gives that same image, and a line that is not wired reads as a low
// pin. The panel turns it into the lines' levels with StatusLevels.
inline constexpr BYTE StatusLines = 0xF8;
inline constexpr BYTE StatusInverted = 0x80;
inline constexpr BYTE StatusNothingHigh = StatusInverted;

constexpr BYTE StatusLevels(BYTE image)
{
    return BYTE((image ^ StatusInverted) & StatusLines);
}

// The status image of the lines' levels (bit n: S<n> high).
constexpr BYTE StatusImage(BYTE levels)
{
    return BYTE((levels & StatusLines) ^ StatusInverted);
}

} // namespace platform::portdriver
