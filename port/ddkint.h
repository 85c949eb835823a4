// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

// Registers, starts, stops and unregisters a kernel-mode driver as a system service. Each
// operation opens the handles it needs, closes all of them and returns a system error code.
namespace ddkint {

using platform::DWORD;

using platform::CTL_CODE;

DWORD InstallDriverService(platform::WinApi &api, const char *driverPath, const char *serviceName);
DWORD StartDriverService(platform::WinApi &api, const char *serviceName);
DWORD StopDriverService(platform::WinApi &api, const char *serviceName);
DWORD RemoveDriverService(platform::WinApi &api, const char *serviceName);

} // namespace ddkint
