// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Pacing.h"

#include <array>
#include <cstdint>

namespace motion {

class MotorPanel;

// Step-by-step motion: "+" and "-" move the motor by Edit8 steps forward or backward from the
// phase that Edit9 shows (0 to 3, or 0 to 7 in half steps), pausing Edit5 units after each step,
// as the panel's pacing times it (with the rig's ramp, a move of exactly Edit8 steps that starts
// and ends at the starting speed and cruises at Edit5's rate).
// Steps are planned in passes that end at the end of the phase cycle; a new Edit8 takes effect when
// a pass ends. Once a close of the window is pending, a run ends at its next pause.
class StepMotion
{
public:
    explicit StepMotion(MotorPanel &panel);
    StepMotion(const StepMotion &) = delete;
    StepMotion &operator=(const StepMotion &) = delete;

    void btnnextClick();
    void btnbackClick();
    void ePortKeyDownpassi();
    void backpassi();

    // With n phases a cycle (4, or 8 in half steps): slots 0 to n-1 hold the phases for forward
    // runs, slots n to 2n-1 the same in reverse order for backward runs, so that slot 2n-1-d
    // holds phase d. Shared by nested runs.
    std::array<std::int32_t, 16> PhaseTable = {};

private:
    // One step, to phase d as the pacing places it: the write, the pause, the priority, the phase
    // shown. False when the run is to end there: a close of the window is pending, or the pacing
    // ended it with the rest. `remaining` steps are left, this one included.
    bool step(Pacing::Motion &motion, std::int32_t port, std::int64_t d, bool forward,
              std::int64_t remaining);
    // Edit1 to Edit4 as the output takes them (a STEP/DIR rig reads none), converted from Edit1
    // forward, from Edit4 backward.
    std::array<std::int32_t, 4> typedPatterns(bool forward) const;

    MotorPanel &m_panel;
};

} // namespace motion
