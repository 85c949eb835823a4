// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motormodel/StepDirModel.h"
#include "platform/OutputConfig.h"

#include <array>
#include <cstdint>

namespace motormodel {

// A STEP/DIR driver board and its motor as the virtual motor window follows them from the port's
// recent writes: the driver's model takes the steps, and this keeps what the figures say of them.
// The writes carry whole microseconds, so an interval is only known to within one: an edge is
// counted early only where its stamps prove it came sooner than the driver allows. A disabled
// driver lets the rotor go: the step after it starts anew, measuring no period and no rate (a stop
// disables the driver and may step once more on its way out).
class StepDirMotor
{
public:
    explicit StepDirMotor(const platform::OutputConfig &config);

    // A write puts `data` on the lines at `microseconds`.
    void apply(std::uint8_t data, std::uint64_t microseconds);

    // Steps taken either way since the start.
    std::uint64_t steps() const { return m_driver.steps(); }
    std::int64_t position() const { return m_driver.position(); }
    // +1 forward (DIR high), -1 backward, 0 before the first step.
    int lastDirection() const { return m_driver.lastDirection(); }
    bool enabled() const { return m_driver.enabled(); }
    double angleDegrees() const { return m_driver.angleDegrees(); }
    std::uint64_t risingEdges() const { return m_driver.risingEdges(); }
    // Edges that came sooner than the driver's shortest times, or STEP rising while disabled.
    std::uint64_t earlyEdges() const { return m_driver.faults().total(); }
    // When the last early edge came; meaningful while earlyEdges() > 0.
    std::uint64_t lastEarlyEdgeTime() const { return m_lastEarly; }
    // The time between the last two steps with the driver enabled all along; 0 before the
    // second.
    std::uint64_t lastStepPeriod() const { return m_period; }
    // The counts (steps, early edges) start again from 0; the shaft stays where it is.
    void resetCounts() { m_driver.resetCounts(); }

    // Whether no step has come for a while (at least half a second, and twice the last step
    // period up to five seconds), so that the rotor stands.
    bool standing(std::uint64_t now) const;
    // Steps per second over the steps of the last second; 0 while the rotor stands.
    double stepRate(std::uint64_t now) const;

private:
    static constexpr std::size_t RecentCount = 64;

    StepDirModel m_driver;
    std::uint64_t m_lastEarly = 0;
    std::uint64_t m_lastStep = 0;
    std::uint64_t m_period = 0;
    bool m_stepped = false;  // a step has come
    bool m_released = false; // disabled since the last step
    std::array<std::uint64_t, RecentCount> m_recent = {};
    std::size_t m_recentCount = 0; // steps recorded, the newest at (m_recentCount - 1) % size
};

} // namespace motormodel
