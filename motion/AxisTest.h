// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MotorConfig.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace motion {

class MotorPanel;

// What a model of the motor (the virtual port's) says of the steps written so far.
struct LostStepReport
{
    enum class Cause { None, PullIn, Acceleration };
    // The model knows the motor's limits; without them it is a motor that follows anything.
    bool limited = false;
    std::uint64_t lost = 0; // since the model started counting
    // Why the last step was lost: the start's rate (steps/s) or the acceleration the steps asked
    // for (steps/s²), and the limit it broke.
    Cause cause = Cause::None;
    double value = 0;
    double limit = 0;
};

// What the axis test moves.
class AxisRig
{
public:
    virtual ~AxisRig() = default;
    // `steps` steps forward or back, at `rate` steps/s after a ramp at `acceleration` steps/s²
    // (0: at the rate from the first step); returns when the move has ended.
    virtual void move(bool forward, std::int64_t steps, double rate, double acceleration) = 0;
    // Ends the move under way as soon as it can.
    virtual void cutMove() = 0;
    // Lets a model of the motor catch up with the writes, before lostSteps().
    virtual void settle() {}
    // The model's figures, when the port has one (the virtual port); nothing on real hardware,
    // where the user looks at the shaft.
    virtual std::optional<LostStepReport> lostSteps() = 0;
};

// The axis test: `steps` forward then as many back, `repeats` times, at a rate and an
// acceleration; after each round trip the model says whether steps were lost, or, without one,
// the user says at the end whether the shaft came back to its mark. The last rate and acceleration
// that passed are kept for the settings.
class AxisTest
{
public:
    struct Plan
    {
        std::int64_t steps = 200;
        int repeats = 3;
        double rate = 200;          // steps/s
        double acceleration = 1000; // steps/s²; 0 for none
    };
    enum class State {
        Idle,
        Running,
        AskUser, // every pass done; the user says whether the shaft is back at its mark
        Passed,
        Lost,    // the model counted lost steps, or the user said the shaft is off its mark
        Stopped, // "Ferma"
    };
    struct Good
    {
        double rate = 0;
        double acceleration = 0;
    };

    // Runs the plan to its end, a loss or stop(); the rig's handlers run inside its moves, stop()
    // among them.
    void run(AxisRig &rig, const Plan &plan);
    void stop(AxisRig &rig);
    // The user's answer to "Tornato al segno?".
    void answer(bool backAtMark);

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    // Round trips done without a loss in the last run.
    int passesDone() const { return m_passes; }
    // The steps lost in the last run, and why, from the model.
    const std::optional<LostStepReport> &loss() const { return m_loss; }
    const std::optional<Good> &lastGood() const { return m_good; }
    const Plan &plan() const { return m_plan; }

private:
    void passed();

    State m_state = State::Idle;
    Plan m_plan;
    int m_passes = 0;
    std::optional<LostStepReport> m_loss;
    std::optional<Good> m_good;
    bool m_stopRequested = false;
};

// A rate or an acceleration ten percent up or down, for the test's buttons.
double TenPercent(double value, bool up);
// A value less a margin in percent, rounded down to a whole number, at least 1.
std::int64_t LessMargin(double value, double marginPercent);
// The delay in units of `unitMicroseconds` whose rate is no faster than `rate` steps/s.
std::int64_t DelayForRate(double rate, int unitMicroseconds);

// The axis test on the motor panel itself: each move is the panel's "+" or "-" run with "N° passi"
// (Edit8) set to the steps and "Tempo ritardo" (Edit5) to the delay of the rate, under a ramp of
// the acceleration in place of the rig's; the fields and the ramp are put back when the move ends.
// The model's figures come from `lostSteps`, when given.
class PanelAxisRig : public AxisRig
{
public:
    PanelAxisRig(MotorPanel &panel, std::function<std::optional<LostStepReport>()> lostSteps);
    void move(bool forward, std::int64_t steps, double rate, double acceleration) override;
    // A step run ends at the end of its pass once "N° passi" is lower than the steps done.
    void cutMove() override;
    // 300 ms of pauses: the motor window reads the port's writes at its frames, every 250 ms
    // while it is closed.
    void settle() override;
    std::optional<LostStepReport> lostSteps() override;

private:
    MotorPanel &m_panel;
    std::function<std::optional<LostStepReport>()> m_lostSteps;
    bool m_moving = false;
};

} // namespace motion
