// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteFailures.h"

#include <memory>
#include <optional>

namespace backends {

// A real parallel port through the kernel's ppdev driver (/dev/parportN): a write that reaches
// the port's data register (base) or control register (base + 2) is forwarded; every other
// byte is dropped, as ppdev offers no other register. A read of the status register (base + 1)
// gives its five status lines.
class PpdevPort final : public PortBackend
{
public:
    // Opens and claims the device in the forward direction. Without a base, the port's own
    // address is read from /proc/sys/dev/parport/parportN/base-addr.
    static std::unique_ptr<PpdevPort> open(platform::LinuxSystem &system, const std::string &device,
                                           std::optional<WORD> base, DriverError &error);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;
    platform::Text failure() const override;

    WORD base() const { return m_base; }

protected:
    bool readByte(WORD address, BYTE &value, BYTE &inputs) noexcept override;

private:
    PpdevPort(platform::LinuxSystem &system, int fd, std::string device, WORD base);

    platform::LinuxSystem &m_system;
    int m_fd;
    bool m_claimed = false;
    std::string m_device;
    WORD m_base;
    WriteFailures m_failures;
};

// The /proc file that holds the base address of the parport behind a device such as
// /dev/parport0; empty when the name does not end in parportN.
std::string parportBaseFile(const std::string &device);

} // namespace backends
