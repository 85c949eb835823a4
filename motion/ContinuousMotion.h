// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Pacing.h"

#include <cstdint>

namespace motion {

class MotorPanel;

// The shift keys of a key event, as a set of bits; ePortKeyDown is always called with none.
using ShiftState = unsigned;
inline constexpr std::uint16_t VK_RETURN = 13;

// Continuous motion: while ON is ticked, a run writes the phases of the step pattern over and
// over (four, or eight in half steps; one step each for a STEP/DIR driver), in the order that
// "Inverti moto" chooses at each cycle's start, pausing Edit7 units after each phase. "&Avvia"
// starts a run, "&STOP" or unticking ON ends every run. How long a pause is, which way a cycle
// turns and whether a run ends with the rest is the panel's pacing (a ramp, with the rig's).
// A run is a loop inside its caller's handler; handlers run inside its pauses, and can start runs
// of their own, which nest.
class ContinuousMotion
{
public:
    // How deeply runs may nest; a run asked for at this depth does not start.
    static constexpr int MaxNestedRuns = 64;

    explicit ContinuousMotion(MotorPanel &panel);
    ContinuousMotion(const ContinuousMotion &) = delete;
    ContinuousMotion &operator=(const ContinuousMotion &) = delete;

    void btnAvviaClick();
    // The run. Returns once it finds ON unticked; leaves Key as it was.
    void ePortKeyDown(const void *Sender, std::uint16_t &Key, ShiftState Shift);
    void UnCheckON();
    void BitBtn3Click();
    void trackview();

    // Runs under way, the outermost included.
    int depth() const { return m_depth; }

private:
    std::int32_t portOrZero() const;
    // A run's end as the pacing decided it: with the rest, as "&STOP" writes it, or as it is.
    void end(Pacing::Verdict verdict, std::int32_t port);

    MotorPanel &m_panel;
    int m_depth = 0;
};

} // namespace motion
