// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortDriverProtocol.h"
#include "platform/WinApi.h"

#include <cstdint>
#include <string>

// The system's only way to the I/O ports: makes port output possible at program load (opens the
// port driver's device, or registers and starts the driver first), writes a byte, word or double
// word on request, and stops and removes the driver service at unload. Reports nothing but
// DriverOpened; never throws.
namespace tavrenio {

using platform::DWORD;
using platform::HANDLE;

inline constexpr const char *ServiceName = "tavrenio";
inline constexpr const char *DriverFileName = "tavrenio.sys";
using platform::portdriver::DevicePath;
using platform::portdriver::DeviceType;
using platform::portdriver::FunctionDirectOff;
using platform::portdriver::FunctionDirectOn;
using platform::portdriver::FunctionWrite;
// The longest driver path that can be handed on, terminating zero included.
inline constexpr std::size_t MaxDriverPath = 255;
inline constexpr std::size_t PortWriteRecordSize = platform::portdriver::WriteRecordSize;

// Runs once at program load, before any window exists. The host must outlive finalization().
void initialization(platform::WinApi &api);
// Runs once at program unload, after the message loop has ended.
void finalization();

void PortWriteX(std::int32_t port, std::int32_t width, std::int32_t value);
void SetDirectIO(bool flag);

bool DriverOpened();
bool DirectIO();
HANDLE DeviceHandle();
// The control code of driver function 2, 3 or 4; 0 for any other.
DWORD IoctlCode(DWORD function);

// Inside the unit; declared here for the tests.
bool OpenPortDevice();
bool InstallAndStartDriver();
void StopAndRemoveDriver();
// The driver file's path for an executable at modulePath: its directory, "/", the file name.
std::string DriverPath(const std::string &modulePath);

} // namespace tavrenio
