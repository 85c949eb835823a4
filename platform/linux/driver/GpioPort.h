// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteFailures.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace backends {

// Lines of a GPIO chip through the kernel's character device: D0, D1, ... of the byte that
// reaches the data register (base) drive the listed line offsets, all of them in one request per
// write. Every other byte is dropped, as ppdev drops what it has no register for.
class GpioPort final : public PortBackend
{
public:
    // chip: a path (/dev/gpiochip0), or the name or label of a chip in /dev. The lines become
    // outputs at 0, held under the consumer name "moradel" until the port closes.
    static std::unique_ptr<GpioPort> open(platform::LinuxSystem &system, const std::string &chip,
                                          const std::vector<std::uint32_t> &lines, WORD base,
                                          DriverError &error);
    ~GpioPort() override;
    GpioPort(const GpioPort &) = delete;
    GpioPort &operator=(const GpioPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;
    platform::Text failure() const override;

    WORD base() const { return m_base; }

private:
    GpioPort(platform::LinuxSystem &system, int linesFd, std::string chip,
             std::vector<std::uint32_t> lines, WORD base);

    platform::LinuxSystem &m_system;
    int m_linesFd;
    std::string m_chip; // as the description names it
    std::vector<std::uint32_t> m_lines;
    WORD m_base;
    std::uint64_t m_mask;
    WriteFailures m_failures;
};

} // namespace backends
