#pragma once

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
inline constexpr const char *DevicePath = "\\\\.\\TAVRENIO";
inline constexpr DWORD DeviceType = 0x80FF;
inline constexpr DWORD FunctionWrite = 2;
inline constexpr DWORD FunctionDirectOn = 3;
inline constexpr DWORD FunctionDirectOff = 4;
// The longest driver path that can be handed on, terminating zero included.
inline constexpr std::size_t MaxDriverPath = 255;
inline constexpr std::size_t PortWriteRecordSize = 12;

// Runs once at program load, before any window exists. The host must outlive finalization().
void initialization(platform::WinApi &api);
// Runs once at program unload, after the message loop has ended.
void finalization();

void PortWriteX(std::int32_t port, std::int32_t width, std::int32_t value);
void SetDirectIO(bool flag);

bool DriverOpened();
bool DirectIO();
HANDLE DeviceHandle();
// The control code of driver function 2, 3 or 4.
DWORD IoctlCode(DWORD function);

// Inside the unit; declared here for the tests.
bool OpenPortDevice();
bool InstallAndStartDriver();
void StopAndRemoveDriver();
// The driver file's path for an executable at modulePath: its directory, "/", the file name.
std::string DriverPath(const std::string &modulePath);

} // namespace tavrenio
