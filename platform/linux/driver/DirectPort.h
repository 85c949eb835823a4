// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortBackend.h"

#include <memory>
#include <optional>
#include <thread>

namespace backends {

// Port output instructions on a range of ports that the driver file allows, with the kernel's
// permission (ioperm) held for exactly that range. A write that would touch a port outside it,
// or that comes from a thread the permission does not cover, is dropped: executed, it would
// kill the process. A read of the status register (base + 1) gives its five status lines; a read
// outside the range fails.
class DirectPort final : public PortBackend
{
public:
    // base: the parallel port's, whose status register (base + 1) reads the status lines; unset,
    // the first port allowed.
    static std::unique_ptr<DirectPort> open(platform::LinuxSystem &system, PortRange allow,
                                            DriverError &error, std::optional<WORD> base = {});
    ~DirectPort() override;
    DirectPort(const DirectPort &) = delete;
    DirectPort &operator=(const DirectPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    PortInput read(WORD port, DWORD width) noexcept override;
    platform::Text description() const override;

private:
    DirectPort(platform::LinuxSystem &system, PortRange allow, WORD base);
    // Whether a port instruction of this width at port is covered by the permission held.
    bool allowed(WORD port, DWORD width) const;

    platform::LinuxSystem &m_system;
    PortRange m_allow;
    WORD m_base;
    std::thread::id m_thread;
};

} // namespace backends
