// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstddef>

// What the port access layer and the port driver agree on: the driver's device, its control
// codes and the record that function 2 takes.
namespace platform::portdriver {

inline constexpr const char *DevicePath = "\\\\.\\TAVRENIO";
inline constexpr DWORD DeviceType = 0x80FF;
inline constexpr DWORD FunctionWrite = 2;
inline constexpr DWORD FunctionDirectOn = 3;
inline constexpr DWORD FunctionDirectOff = 4;

constexpr DWORD controlCode(DWORD function)
{
    return CTL_CODE(DeviceType, function, METHOD_BUFFERED, FILE_ANY_ACCESS);
}

// The input of function 2: port, width and value, three 32-bit little-endian integers in this
// order, no header and no gaps.
inline constexpr std::size_t WriteRecordSize = 12;

} // namespace platform::portdriver
