// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortDriverProtocol.h"
#include "platform/WinApi.h"

#include <cstdint>
#include <string>

// The system's only way to the I/O ports: makes port output possible at program load (opens the
// port driver's device, or registers and starts the driver first), writes a byte, word or double
// word on request, reads one, and stops and removes the driver service at unload. Reports nothing
// but DriverOpened and what a read gave; never throws.
namespace tavrenio {

using platform::DWORD;
using platform::HANDLE;

inline constexpr const char *ServiceName = "tavrenio";
inline constexpr const char *DriverFileName = "tavrenio.sys";
using platform::portdriver::DevicePath;
using platform::portdriver::DeviceType;
using platform::portdriver::FunctionDirectOff;
using platform::portdriver::FunctionDirectOn;
using platform::portdriver::FunctionRead;
using platform::portdriver::FunctionWrite;
// The longest driver path that can be handed on, terminating zero included.
inline constexpr std::size_t MaxDriverPath = 255;
inline constexpr std::size_t PortWriteRecordSize = platform::portdriver::WriteRecordSize;
inline constexpr std::size_t PortReadRecordSize = platform::portdriver::ReadRecordSize;

// What one read of a port gave.
struct PortReading
{
    // False when the read could not be done: no driver, the back end's device gone or failing, a
    // width other than 0, 1 or 2, or a port input instruction that could not run. Nothing else
    // below is then meaningful.
    bool done = false;
    // The port's bits as the port gives them. The status register (base + 1) has S7 (BUSY)
    // inverted, as a parallel port's hardware does, on every back end: StatusLevels gives the
    // lines' levels.
    DWORD value = 0;
    // The bits of value that are input lines wired to something; 0: the port has no inputs there,
    // and nothing is to be enforced. A port input instruction knows nothing of wiring, so in
    // direct mode every bit of the width counts.
    DWORD inputs = 0;
};
using platform::portdriver::StatusLevels;

// Runs once at program load, before any window exists. The host must outlive finalization().
void initialization(platform::WinApi &api);
// Runs once at program unload, after the message loop has ended.
void finalization();

void PortWriteX(std::int32_t port, std::int32_t width, std::int32_t value);
void SetDirectIO(bool flag);
// One read of width 0 (byte), 1 (word) or 2 (double word) at port: with a port input
// instruction in direct mode (the low 16 bits of port), else with one driver request (function
// 5). Like a write, it allocates nothing and opens nothing.
PortReading PortReadX(std::int32_t port, std::int32_t width);

bool DriverOpened();
bool DirectIO();
HANDLE DeviceHandle();
// The control code of driver function 2, 3, 4 or 5; 0 for any other.
DWORD IoctlCode(DWORD function);

// Inside the unit; declared here for the tests.
bool OpenPortDevice();
bool InstallAndStartDriver();
void StopAndRemoveDriver();
// The driver file's path for an executable at modulePath: its directory, "/", the file name.
std::string DriverPath(const std::string &modulePath);

} // namespace tavrenio
