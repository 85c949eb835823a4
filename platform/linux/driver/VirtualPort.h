// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteHistory.h"

#include <array>
#include <memory>

namespace backends {

// The lines of the data register that a STEP/DIR driver reads (0 to 7; -1 for none). Without a
// STEP line the data register's D0 to D3 drive the coils of a unipolar motor.
struct VirtualDriveLines
{
    int step = -1;
    int dir = -1;
};

// An emulated parallel port: eight byte registers from its base address (data, status, control
// and the extended ones), holding what was last written to them. Drives no hardware. On request
// it keeps the recent writes to its data register, with their times, for the virtual motor.
// It also models the machine behind the port: the shaft follows the writes to the data register,
// and the switches that the driver file gives it read on the status lines.
class VirtualPort final : public PortBackend
{
public:
    static constexpr std::size_t RegisterCount = 8;
    using Registers = std::array<BYTE, RegisterCount>;
    // About 16 s of a run at one phase every millisecond: the timing diagram shows a few.
    static constexpr std::size_t HistoryCapacity = 16384;

    // startMicroseconds: the driver's start on the clock of `system`, time 0 of the history.
    VirtualPort(WORD base, platform::LinuxSystem &system, std::uint64_t startMicroseconds,
                const VirtualSwitches &switches = {}, VirtualDriveLines drive = {})
        : m_base(base)
        , m_system(system)
        , m_start(startMicroseconds)
        , m_switches(switches)
        , m_drive(drive)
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

    // The shaft from where it started, in steps: one for each phase that moves the coils' field
    // (a full step, or a half step in half steps; a field turned by half the electrical turn
    // moves nothing), or for each rising edge of STEP, forward while DIR is high.
    std::int64_t shaftSteps() const { return m_steps; }
    const VirtualSwitches &switches() const { return m_switches; }
    // The "Emergenza" button: the emergency line reads high while it is pressed.
    void setEmergency(bool pressed) { m_emergency = pressed; }
    bool emergency() const { return m_emergency; }
    // The status register as a read at base + 1 gives it (S7 inverted, as the hardware does).
    BYTE status() const;

protected:
    bool readByte(WORD address, BYTE &value, BYTE &inputs) noexcept override;

private:
    void follow(BYTE before, BYTE after) noexcept;

    WORD m_base;
    platform::LinuxSystem &m_system;
    std::uint64_t m_start;
    Registers m_registers = {};
    std::unique_ptr<WriteHistory> m_history;
    VirtualSwitches m_switches;
    VirtualDriveLines m_drive;
    std::int64_t m_steps = 0;
    int m_field = -1; // where the coils' field holds the rotor, in eighths; -1 before the first
    bool m_emergency = false;
};

// The drive lines that a rig's line names (STEP, DIR) give.
VirtualDriveLines DriveLinesNamed(const std::array<const char *, 8> &names);

} // namespace backends
