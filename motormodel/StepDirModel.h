// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"

#include <cstdint>
#include <limits>

namespace motormodel {

// A STEP/DIR driver board on the port's data lines, as its datasheet says it reads them: a step
// on each rising edge of STEP, in the direction that DIR holds, while the driver is enabled and
// awake. It counts the steps and every edge that came sooner than the driver's shortest times
// allow, as a real board might then miss the step or take it the wrong way (a rogue step). The
// lines start low, long ago. Times are nanoseconds on any clock that never goes back.
class StepDirModel
{
public:
    struct Faults
    {
        std::uint64_t shortHigh = 0;     // STEP fell sooner than steplen after it rose
        std::uint64_t shortLow = 0;      // STEP rose sooner than stepspace after it fell
        std::uint64_t shortSetup = 0;    // STEP rose sooner than dirsetup after DIR changed
        std::uint64_t shortHold = 0;     // DIR changed while STEP was high, or within dirhold
        std::uint64_t whileDisabled = 0; // STEP rose while the enable was inactive: no step
        std::uint64_t beforeWake = 0;    // STEP rose sooner than risveglio after enabling

        std::uint64_t total() const
        {
            return shortHigh + shortLow + shortSetup + shortHold + whileDisabled + beforeWake;
        }
    };

    explicit StepDirModel(const platform::OutputConfig &config);

    // The data lines hold `data` from `ns` on.
    void apply(std::uint8_t data, std::int64_t ns);

    // Steps taken, forward (DIR high) minus backward.
    std::int64_t position() const { return m_position; }
    std::uint64_t steps() const { return m_steps; }
    // Rising edges seen, steps taken or not.
    std::uint64_t risingEdges() const { return m_rising; }
    // +1 forward, -1 backward, 0 before the first step.
    int lastDirection() const { return m_direction; }
    bool enabled() const;
    // The shaft's angle within the turn, from passi per giro.
    double angleDegrees() const;
    const Faults &faults() const { return m_faults; }
    // The counts (steps, rising edges, faults) start again from 0; the lines and the position
    // stay.
    void resetCounts();

private:
    static constexpr std::int64_t LongAgo = std::numeric_limits<std::int64_t>::min() / 4;

    bool line(int index) const;

    platform::OutputConfig m_config;
    std::uint8_t m_data = 0;
    std::int64_t m_rose = LongAgo;
    std::int64_t m_fell = LongAgo;
    std::int64_t m_dirChanged = LongAgo;
    std::int64_t m_enabledAt = LongAgo;
    std::int64_t m_position = 0;
    std::uint64_t m_steps = 0;
    std::uint64_t m_rising = 0;
    int m_direction = 0;
    Faults m_faults;
};

} // namespace motormodel
