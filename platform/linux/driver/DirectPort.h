// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortBackend.h"

#include <memory>
#include <thread>

namespace backends {

// Port output instructions on a range of ports that the driver file allows, with the kernel's
// permission (ioperm) held for exactly that range. A write that would touch a port outside it,
// or that comes from a thread the permission does not cover, is dropped: executed, it would
// kill the process.
class DirectPort final : public PortBackend
{
public:
    static std::unique_ptr<DirectPort> open(platform::LinuxSystem &system, PortRange allow,
                                            DriverError &error);
    ~DirectPort() override;
    DirectPort(const DirectPort &) = delete;
    DirectPort &operator=(const DirectPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;

private:
    DirectPort(platform::LinuxSystem &system, PortRange allow);

    platform::LinuxSystem &m_system;
    PortRange m_allow;
    std::thread::id m_thread;
};

} // namespace backends
