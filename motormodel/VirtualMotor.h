// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motormodel/LostSteps.h"
#include "motormodel/StepDirMotor.h"
#include "motormodel/StepperModel.h"
#include "platform/OutputConfig.h"

#include <cstdint>
#include <optional>

namespace platform {
class PortView;
}

namespace motormodel {

// What the motor window shows of the port's writes, as the rig's output says the lines drive a
// motor: the coils of the phase patterns (the default), counted in half steps, or a STEP/DIR
// driver; and, with the motor's limits, the steps a real motor would lose. Fed the writes in
// order, from a port view or one by one; it says in figures what the window then words.
class VirtualMotor
{
public:
    enum class Direction { Standing, Forward, Backward };
    // Said below the picture while the motor stands.
    enum class Note {
        None,
        CoilsCancel,      // opposite coils energised together
        CoilsHeld,        // energised, standing
        CoilsFree,        // no coil energised
        DriverHeldEnable, // enabled on an enable line, standing
        DriverHeldAlways, // no enable line, standing
        DriverDisabled,   // the enable line lets the rotor go
    };
    // Said in red for a while after it happened.
    enum class Warning { None, Jump, EarlyEdge };

    struct Figures
    {
        // In the unit the window counts in: half steps in half-step mode, else full steps (of
        // the coils, half of one where a half step was taken: 39.5).
        double steps = 0;
        Direction direction = Direction::Standing;
        double rate = 0;           // the same unit per second
        double turnsPerMinute = 0; // of the shaft
        std::uint64_t period = 0;  // µs of the last phase, or the last step; 0: none yet
        double shaftDegrees = 0;   // within the turn, lost steps left behind
        std::uint64_t faults = 0;  // the coils' 180° jumps, or the driver's early edges
        bool limited = false;      // the lost steps are counted
        std::uint64_t lost = 0;    // in the same unit as the steps
        LostSteps::Reason reason;  // why the last step was lost, until the count is reset
        std::uint64_t missed = 0;  // writes the port no longer held when looked at
        Warning warning = Warning::None;
        Note note = Note::None;
    };

    static constexpr std::uint64_t WarningShownFor = 3'000'000; // µs

    VirtualMotor();

    // Another output starts the counts again from the writes the port still holds (see
    // follow()). Returns whether it was another.
    bool setOutputConfig(const platform::OutputConfig &config);
    const platform::OutputConfig &outputConfig() const { return m_config; }
    bool halves() const { return m_config.mode == platform::OutputMode::HalfSteps; }
    bool driver() const { return m_config.mode == platform::OutputMode::StepDir; }
    int stepsPerTurn() const;

    // The motor's limits (see LostSteps); other limits start the counts again from the writes the
    // port still holds. Returns whether they were others.
    bool setLimits(std::optional<double> pullInStepsPerSecond,
                   std::optional<double> maxAccelerationStepsPerSecond2);

    // Reads what the port received since the last call (the view looked at just before); a port
    // that keeps no writes gives its register's value as one write now.
    void follow(const platform::PortView &port);
    // The lines hold `data` from `microseconds` on.
    void apply(std::uint8_t data, std::uint64_t microseconds);

    // The counts start again from 0: steps, lost steps and their reason, jumps or early edges,
    // writes missed. The rotor stays where it stands.
    void resetCounts();

    Figures figures(std::uint64_t now) const;

    const StepperModel &coils() const { return m_coils; }
    const StepDirMotor &stepDir() const { return m_stepDir; }
    const LostSteps &lostSteps() const { return m_lostSteps; }
    // The shaft's angle within the turn, the lost steps left behind.
    double shaftDegrees() const;
    std::uint64_t missed() const { return m_missed; }

private:
    // Everything counted again from the writes the port still holds.
    void recount();

    platform::OutputConfig m_config;
    StepperModel m_coils;
    StepDirMotor m_stepDir;
    LostSteps m_lostSteps;
    std::int64_t m_lostHalfSteps = 0; // phases: the half steps the rotor lies behind the field
    std::uintptr_t m_writesId = 0;    // the port's record of writes read
    std::uint64_t m_seen = 0;         // writes of it read so far
    std::uint64_t m_missed = 0;       // writes it no longer held when read
};

} // namespace motormodel
