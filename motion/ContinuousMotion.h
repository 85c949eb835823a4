// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace motion {

class MotorPanel;

// The shift keys of a key event, as a set of bits; ePortKeyDown is always called with none.
using ShiftState = unsigned;
inline constexpr std::uint16_t VK_RETURN = 13;

// Continuous motion: while ON is ticked, a run writes the phases of the step pattern over and
// over (four, or eight in half steps; one step each for a STEP/DIR driver), in the order that
// "Inverti moto" chooses at each cycle's start, pausing Edit7 units after each phase. "&Avvia"
// starts a run, "&STOP" or unticking ON ends every run. With the rig's ramp a run starts at the
// starting speed and reaches Edit7's rate at the acceleration limit, a new Edit7 is a new target,
// "Inverti moto" slows the run down to the starting speed before it turns, and a ramped "&STOP"
// slows it down before it writes the rest. A run is a loop inside its caller's
// handler; handlers run inside its pauses, and can start runs of their own, which nest.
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
    // "&STOP" with a ramped stop was pressed and the running run has not yet slowed down.
    bool stopsOnRamp() const;

    MotorPanel &m_panel;
    int m_depth = 0;
    bool m_stopping = false;
};

} // namespace motion
