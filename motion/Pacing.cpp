// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Pacing.h"

#include "motion/MotorPanel.h"

namespace motion {

// Gives every pacing the count of nested motions, the refusal test and the reading of the
// switches, and gives the constant pacing its verdicts. A motion's object calls begin and end, and
// between them the routine acts on the verdicts. The panel's pauses deliver messages, so a refusal
// or a halt can arrive during one.
bool Pacing::refused() const
{
    return m_panel.motionRefusal().has_value() || m_panel.halting();
}

bool Pacing::halting() const
{
    return m_panel.halting();
}

int Pacing::begin(bool run)
{
    ++m_underWay;
    return motionBegins(run);
}

void Pacing::end(bool run)
{
    motionEnds(run);
    // Only the outermost motion, taking the count from 1 to 0, tells the panel; one nested in
    // another's pause does not.
    if (--m_underWay == 0)
        m_panel.motionsEnded();
}

Pacing::Verdict Pacing::beforeStep(bool forward)
{
    return m_panel.inputsStop(forward) ? Verdict::EndWithRest : Verdict::GoOn;
}

void Pacing::stepWritten(bool forward)
{
    m_panel.inputs().stepWritten(forward);
}

Pacing::Verdict ConstantPacing::runTest(const Motion & /*run*/)
{
    // Tested before ON, so that a refusal still writes the rest when ON is already unticked.
    if (refused())
        return Verdict::EndWithRest;
    return m_panel.panel().CheckBox1.checked() ? Verdict::GoOn : Verdict::End;
}

Pacing::Verdict ConstantPacing::runPause(const Motion & /*run*/, std::int32_t delay)
{
    const double rate = m_panel.rateOfDelay(delay);
    m_panel.setRates(rate, rate);
    m_panel.Pause(delay);
    return refused() ? Verdict::EndWithRest : Verdict::GoOn;
}

Pacing::Verdict ConstantPacing::stepPause(std::int32_t delay, std::int64_t /*remaining*/,
                                          bool /*forward*/)
{
    const double rate = m_panel.rateOfDelay(delay);
    m_panel.setRates(rate, rate);
    m_panel.Pause(delay, MotorPanel::Pauser::Step);
    return refused() ? Verdict::EndWithRest : Verdict::GoOn;
}

void ConstantPacing::motionEnds(bool /*run*/)
{
    // A motion that ends leaves the figures at rest; an outer one sets them again at its next step.
    m_panel.setRates(0, 0);
}

} // namespace motion
