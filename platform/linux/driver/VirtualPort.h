// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteHistory.h"

#include <array>
#include <memory>

namespace backends {

// An emulated parallel port: eight byte registers from its base address (data, status, control
// and the extended ones), holding what was last written to them. Drives no hardware. On request
// it keeps the recent writes to its data register, with their times, for the virtual motor.
class VirtualPort final : public PortBackend
{
public:
    static constexpr std::size_t RegisterCount = 8;
    using Registers = std::array<BYTE, RegisterCount>;
    // About 16 s of a run at one phase every millisecond: the timing diagram shows a few.
    static constexpr std::size_t HistoryCapacity = 16384;

    // startMicroseconds: the driver's start on the clock of `system`, time 0 of the history.
    VirtualPort(WORD base, platform::LinuxSystem &system, std::uint64_t startMicroseconds)
        : m_base(base)
        , m_system(system)
        , m_start(startMicroseconds)
    {}

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;

    WORD base() const { return m_base; }
    const Registers &registers() const { return m_registers; }

    // Starts keeping the history (empty, from the data register's present value) or drops it.
    void keepHistory(bool on);
    // Null while no history is kept.
    const WriteHistory *history() const { return m_history.get(); }
    // Now, in the history's time.
    std::uint64_t elapsedMicroseconds() const;

private:
    WORD m_base;
    platform::LinuxSystem &m_system;
    std::uint64_t m_start;
    Registers m_registers = {};
    std::unique_ptr<WriteHistory> m_history;
};

} // namespace backends
