// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace motion {

class MotorPanel;

// Step-by-step motion: "+" and "-" move the motor by Edit8 steps forward or backward from the
// phase that Edit9 shows, pausing Edit5 units after each step. Steps are planned in passes that
// end at the end of the phase cycle; a new Edit8 takes effect when a pass ends. Once a close of
// the window is pending, a run ends at its next pause.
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

    // Slots 0-3: the phases of Edit1 to Edit4 for forward runs; slots 4-7: the same in reverse
    // order for backward runs, so that slot 7 - d holds phase d. Shared by nested runs.
    std::array<std::int32_t, 8> PhaseTable = {};

private:
    // One step: the write, the pause, the priority, the phase shown. False when the run is to end
    // there: a close of the window is pending.
    bool step(std::int32_t port, std::int32_t value, int phase);

    MotorPanel &m_panel;
};

} // namespace motion
