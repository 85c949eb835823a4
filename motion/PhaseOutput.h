// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"
#include "platform/OutputConfig.h"

#include <cstdint>
#include <limits>

namespace motion {

// The port and the clock that the output stage drives: one port write, and a monotonic clock in
// nanoseconds with a wait to an absolute time of it. The program's is TavrenioOutputPort.
class OutputPort
{
public:
    virtual ~OutputPort() = default;
    virtual void write(std::int32_t port, std::int32_t width, std::int32_t value) = 0;
    virtual std::int64_t now() = 0;
    // Returns at the deadline or later; at once when it has passed.
    virtual void waitUntil(std::int64_t deadline) = 0;
};

// What one phase of the motor panel writes, below the motion routines' own logic. In the modes
// fasi and mezzi passi a phase writes its pattern (PhaseCycle makes the eight half steps) and
// rest writes 0, exactly as the panel does without it. In step/dir mode a phase is one step:
// DIR, and the enable when the driver was at rest, in a write of their own, then STEP high and
// STEP low, every interval held at least as long as the driver needs, counted from the moment the
// write before it returned, so that a late thread only lengthens it. Rest is STEP low with the
// driver disabled (when it has an enable line) and DIR kept; the next step enables it first and
// waits its wake-up. A phase returns with STEP low: the pulse never spans a pause, so messages,
// which are delivered only inside pauses, never run in the middle of one. Nothing here allocates.
class PhaseOutput
{
public:
    PhaseOutput(const platform::OutputConfig &config, OutputPort &port);
    PhaseOutput(const PhaseOutput &) = delete;
    PhaseOutput &operator=(const PhaseOutput &) = delete;

    const platform::OutputConfig &config() const { return m_config; }
    // The rig's output from now on; the lines are taken as unknown again.
    void setConfig(const platform::OutputConfig &config);
    platform::OutputMode mode() const { return m_config.mode; }

    // One phase: `value` (the phase's pattern) in fasi and mezzi passi; in step/dir one step,
    // forward or backward, the value aside.
    void writePhase(std::int32_t port, std::int32_t width, std::int32_t value, bool forward);
    // Where the panel writes 0.
    void writeRest(std::int32_t port, std::int32_t width);
    // The pattern a phase field gives (ParseNumber, hexadecimal); a STEP/DIR step writes none and
    // reads no field, so 0 there.
    std::int32_t pattern(const TextField &field) const;

private:
    static constexpr std::int64_t LongAgo = std::numeric_limits<std::int64_t>::min() / 4;

    void step(std::int32_t port, std::int32_t width, bool forward);
    void put(std::int32_t port, std::int32_t width, std::uint8_t levels);
    std::uint8_t enableLevel(bool active) const;
    void waitUntil(std::int64_t deadline);

    platform::OutputConfig m_config;
    OutputPort &m_port;

    // The lines as last written, valid for this port and width only: another port's lines are
    // unknown, and the first step there writes DIR and the enable before its pulse.
    bool m_known = false;
    std::int32_t m_portAddress = 0;
    std::int32_t m_width = 0;
    std::uint8_t m_levels = 0;
    bool m_enabled = false;
    // When the writes that the intervals count from returned.
    std::int64_t m_lastReturn = LongAgo;
    std::int64_t m_fallReturn = LongAgo;
    std::int64_t m_dirReturn = LongAgo;
    std::int64_t m_enableReturn = LongAgo;
};

} // namespace motion
