// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/AxisTest.h"

#include "motion/MotorPanel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace motion {

// Drives a rig through round trips and turns the outcome into a state. run() blocks until the end,
// while stop() arrives from handlers inside the rig's moves and only raises a flag that run()
// checks after each move. With a model's figures at both start and end the result is decided here;
// otherwise the state becomes AskUser and answer() decides it.
void AxisTest::run(AxisRig &rig, const Plan &plan)
{
    if (m_state == State::Running)
        return;
    m_plan = plan;
    m_state = State::Running;
    m_passes = 0;
    m_loss.reset();
    m_stopRequested = false;
    // The model counts from its own start, so earlier losses are subtracted: 5 before and 8 now is
    // a loss of 3.
    const std::optional<LostStepReport> before = rig.lostSteps();
    const std::uint64_t lostBefore = before ? before->lost : 0;
    try {
        for (int pass = 0; pass < plan.repeats && !m_stopRequested; ++pass) {
            rig.move(true, plan.steps, plan.rate, plan.acceleration);
            if (m_stopRequested)
                break;
            rig.move(false, plan.steps, plan.rate, plan.acceleration);
            if (m_stopRequested)
                break;
            rig.settle();
            const std::optional<LostStepReport> now = rig.lostSteps();
            if (now && now->lost > lostBefore) {
                m_loss = *now;
                m_loss->lost = now->lost - lostBefore;
                m_state = State::Lost;
                return;
            }
            ++m_passes;
        }
    } catch (...) {
        // Left at Running, the state would make each later run() return at once.
        m_state = State::Stopped;
        throw;
    }
    if (m_stopRequested) {
        m_state = State::Stopped;
        return;
    }
    if (before && rig.lostSteps())
        passed();
    else
        m_state = State::AskUser;
}

void AxisTest::stop(AxisRig &rig)
{
    if (m_state != State::Running)
        return;
    // Raised before the move is cut; run() itself sets Stopped once the move has returned.
    m_stopRequested = true;
    rig.cutMove();
}

void AxisTest::answer(bool backAtMark)
{
    if (m_state != State::AskUser)
        return;
    if (backAtMark)
        passed();
    else
        m_state = State::Lost;
}

void AxisTest::passed()
{
    m_state = State::Passed;
    // A later run that fails or is stopped leaves this pair in place.
    m_good = Good{m_plan.rate, m_plan.acceleration};
}

double TenPercent(double value, bool up)
{
    // 200 becomes 220 or 180; the result never drops below 1.
    return std::max(1.0, std::round(value * (up ? 1.1 : 0.9)));
}

std::int64_t LessMargin(double value, double marginPercent)
{
    // 255 less 10 percent is 229.5, kept as 229; a margin of 100 or more ends at 1.
    const double kept = value * (1.0 - std::clamp(marginPercent, 0.0, 100.0) / 100.0);
    return std::max<std::int64_t>(1, std::int64_t(std::floor(kept)));
}

std::int64_t DelayForRate(double rate, int unitMicroseconds)
{
    if (rate <= 0 || unitMicroseconds <= 0)
        return 1;
    // At 300 steps/s and units of 1000 µs this is 3.33, rounded up to 4 units, or 250 steps/s.
    const double units = 1e6 / (rate * double(unitMicroseconds));
    // No faster than asked: a delay a hair under a whole unit is that unit, not the next.
    return std::max<std::int64_t>(1, std::int64_t(std::ceil(units - 1e-9)));
}

PanelAxisRig::PanelAxisRig(MotorPanel &panel,
                           std::function<std::optional<LostStepReport>()> lostSteps)
    : m_panel(panel)
    , m_lostSteps(std::move(lostSteps))
{}

void PanelAxisRig::move(bool forward, std::int64_t steps, double rate, double acceleration)
{
    const Panel &p = m_panel.panel();
    // Takes its copies before anything is changed and puts them back on every way out, exceptions
    // included. This also overwrites the "0" that cutMove() leaves in Edit8.
    struct Restore
    {
        MotorPanel &panel;
        platform::MotorConfig motor;
        std::string edit5;
        std::string edit8;
        bool &moving;
        ~Restore()
        {
            panel.setMotorConfig(motor);
            panel.panel().Edit5.setText(edit5);
            panel.panel().Edit8.setText(edit8);
            moving = false;
        }
    } restore{m_panel, m_panel.motorConfig(), p.Edit5.text(), p.Edit8.text(), m_moving};

    platform::MotorConfig motor = restore.motor;
    motor.acceleration = std::max(0.0, acceleration);
    motor.deceleration = motor.acceleration;
    m_panel.setMotorConfig(motor);
    p.Edit5.setText(std::to_string(DelayForRate(rate, m_panel.outputConfig().unitMicroseconds)));
    p.Edit8.setText(std::to_string(steps));
    m_moving = true;
    if (forward)
        m_panel.steps().ePortKeyDownpassi();
    else
        m_panel.steps().backpassi();
}

void PanelAxisRig::cutMove()
{
    // Outside a move nothing would restore Edit8, and the "0" would stay in the user's field.
    if (m_moving)
        m_panel.panel().Edit8.setText("0");
}

void PanelAxisRig::settle()
{
    const int unit = std::max(1, m_panel.outputConfig().unitMicroseconds);
    // The pause is counted in units: 300 of them at 1000 µs, and at least one however long the
    // unit.
    m_panel.Pause(std::max(1, 300'000 / unit), MotorPanel::Pauser::Step);
}

std::optional<LostStepReport> PanelAxisRig::lostSteps()
{
    // Without a source there are no figures, which leads run() to AskUser.
    return m_lostSteps ? m_lostSteps() : std::nullopt;
}

} // namespace motion
