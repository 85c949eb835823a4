// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxHost.h"
#include "tests/support/FakeLinuxSystem.h"

#include <string>

namespace support {

// The program as it runs on the virtual port, for the window's tests: the Linux host on the
// system seam, its executable and driver file in `folder`, which is also the current folder
// until the end, and the port access layer opened on it. Every write goes to `observer`. Another
// driver file (or none, when empty) tries another back end.
class VirtualPortHost
{
public:
    VirtualPortHost(const std::string &folder, backends::PortObserver observer = {},
                    const std::string &driverFile = "port = virtual\n");
    ~VirtualPortHost();
    VirtualPortHost(const VirtualPortHost &) = delete;
    VirtualPortHost &operator=(const VirtualPortHost &) = delete;

    platform::LinuxHost &host() { return m_host; }

private:
    std::string m_previousFolder;
    FakeLinuxSystem m_system;
    platform::LinuxHost m_host;
};

} // namespace support
