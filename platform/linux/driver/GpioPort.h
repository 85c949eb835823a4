// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteFailures.h"

#include "platform/linux/driver/DriverFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace backends {

// Lines of a GPIO chip through the kernel's character device: D0, D1, ... of the byte that
// reaches the data register (base) drive the listed line offsets, all of them in one request per
// write. Every other byte is dropped, as ppdev drops what it has no register for. Lines wired to
// the status lines S3 to S7 are inputs of that same request, read as the status register
// (base + 1) is.
class GpioPort final : public PortBackend
{
public:
    // chip: a path (/dev/gpiochip0), or the name or label of a chip in /dev. The lines become
    // outputs at 0, held under the consumer name "moradel" until the port closes. inputs: the
    // offsets of S3, S4, ... (unset: not wired), requested as inputs with edge detection and,
    // when debounceMilliseconds is not 0, the kernel's debounce.
    static std::unique_ptr<GpioPort>
    open(platform::LinuxSystem &system, const std::string &chip,
         const std::vector<std::uint32_t> &lines, WORD base, DriverError &error,
         const std::vector<std::optional<std::uint32_t>> &inputs = {},
         std::uint32_t debounceMilliseconds = 0);
    ~GpioPort() override;
    GpioPort(const GpioPort &) = delete;
    GpioPort &operator=(const GpioPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;
    platform::Text failure() const override;

    WORD base() const { return m_base; }

protected:
    bool readByte(WORD address, BYTE &value, BYTE &inputs) noexcept override;

private:
    GpioPort(platform::LinuxSystem &system, int linesFd, std::string chip,
             std::vector<std::uint32_t> lines, WORD base);

    // The status lines' bits in the request (-1: not wired), and the inputs' offsets.
    std::array<int, StatusLineCount> m_statusBits = {-1, -1, -1, -1, -1};
    std::vector<std::optional<std::uint32_t>> m_inputs;
    std::uint64_t m_inputMask = 0;
    std::uint32_t m_debounce = 0;
    // The inputs' levels at the last read, to tell a line that changed and came back since.
    std::uint64_t m_lastLevels = 0;
    bool m_levelsKnown = false;

    platform::LinuxSystem &m_system;
    int m_linesFd;
    std::string m_chip; // as the description names it
    std::vector<std::uint32_t> m_lines;
    WORD m_base;
    std::uint64_t m_mask;
    WriteFailures m_failures;
};

} // namespace backends
