// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Pacing.h"
#include "motion/Ramp.h"
#include "platform/MotorConfig.h"

#include <cstdint>

namespace motion {

// The rig's ramp: a run starts at the starting speed and reaches Edit7's rate at the acceleration
// limit, a new Edit7 is a new target, "Inverti moto" slows the motor down to the starting speed
// before it turns, and a ramped "&STOP" slows it down before the rest, whatever else is pending
// (a close of the window included). A step run moves exactly its steps, cruising at Edit5's rate
// and landing at the starting speed. The speed is the motor's: a motion started inside another's
// pause, turning the same way, goes on from it, and the one it interrupted goes on from the speed
// it is handed back; with phase patterns, each goes on from the phase the motor holds, so that the
// field never jumps.
class RampedPacing final : public Pacing
{
public:
    RampedPacing(MotorPanel &panel, const platform::MotorConfig &config);

    Verdict runTest(const Motion &run) override;
    bool cycleReversed(bool asked) override;
    Verdict runPause(const Motion &run, std::int32_t delay) override;
    Verdict stepPause(std::int32_t delay, std::int64_t remaining, bool forward) override;
    std::int64_t startPhase(std::int64_t shown) const override;
    int nextStep(Motion &motion, int phase, int phases, bool forward) override;
    void stopPressed() override;
    bool restAtUntick() const override { return !m_stopping && !halting(); }
    void onTicked() override;

protected:
    int motionBegins(bool run) override;
    void motionEnds(bool run) override;

private:
    // The runs begun before "&STOP" take part in its ramped stop; later ones find ON unticked.
    bool inStop(const Motion &run) const { return run.serial() < m_stopSerial; }

    platform::MotorConfig m_config;
    Ramp m_ramp;
    // The motor turns: m_ramp's speed is the one its next step begins at.
    bool m_moving = false;
    bool m_forward = true;
    // The phase last written, -1 for none, and when the motor's next step is due.
    int m_phase = -1;
    std::int64_t m_dueNs = 0;
    int m_motions = 0;
    int m_runs = 0;
    int m_serial = 0;
    // A ramped stop is under way, for the runs begun before m_stopSerial; m_stopDone once it has
    // written the rest, so that the runs it interrupted write nothing more.
    bool m_stopping = false;
    bool m_stopDone = false;
    int m_stopSerial = 0;
};

} // namespace motion
