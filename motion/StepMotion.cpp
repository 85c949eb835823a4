// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/StepMotion.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseCycle.h"

#include <algorithm>
#include <array>
#include <string>

namespace motion {

namespace {

// A port text that is not a number gives port 0. The phase fields have no such fallback: their
// EConvertError leaves the method before the first step.
std::int32_t portOrZero(const TextField &ePort)
{
    try {
        return ParseNumber(ePort.text(), true);
    } catch (const EConvertError &) {
        return 0;
    }
}

} // namespace

StepMotion::StepMotion(MotorPanel &panel)
    : m_panel(panel)
{
    const Panel &p = m_panel.panel();
    p.Button3.clicked.setHandler([this] { btnnextClick(); });
    p.Button4.clicked.setHandler([this] { btnbackClick(); });
}

void StepMotion::btnnextClick()
{
    ePortKeyDownpassi();
}

void StepMotion::btnbackClick()
{
    backpassi();
}

std::array<std::int32_t, 4> StepMotion::typedPatterns(bool forward) const
{
    const Panel &p = m_panel.panel();
    const TextField *fields[4] = {&p.Edit1, &p.Edit2, &p.Edit3, &p.Edit4};
    std::array<std::int32_t, 4> typed = {};
    // Converted in the order the run fills its half of the table: a backward run from Edit4.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t slot = forward ? k : 3 - k;
        typed[slot] = m_panel.output().pattern(*fields[slot]);
    }
    return typed;
}

bool StepMotion::step(Pacing::Motion &motion, std::int32_t port, std::int64_t d, bool forward,
                      std::int64_t remaining)
{
    const Panel &p = m_panel.panel();
    const int phases = phasesPerCycle(m_panel.output().mode());
    if (m_panel.pacing().beforeStep(forward) != Pacing::Verdict::GoOn) {
        m_panel.output().writeRest(port, p.coDataType.itemIndex());
        m_panel.reportHalt();
        return false;
    }
    const int phase = m_panel.pacing().nextStep(motion, int(d), phases, forward);
    const std::int32_t value = PhaseTable[std::size_t(forward ? phase : 2 * phases - 1 - phase)];
    m_panel.output().writePhase(port, p.coDataType.itemIndex(), value, forward);
    m_panel.pacing().stepWritten(forward);
    const std::int32_t delay = StrToInt(p.Edit5.text());
    const Pacing::Verdict verdict = m_panel.pacing().stepPause(delay, remaining, forward);
    // Without a pause the steps follow each other at once; N can be two thousand million.
    if (delay <= 0)
        p.pump.keepResponsive();
    m_panel.raisePriority();
    p.Edit9.setText(std::to_string(phase));
    if (verdict == Pacing::Verdict::EndWithRest) {
        m_panel.output().writeRest(port, p.coDataType.itemIndex());
        m_panel.reportHalt();
        return false;
    }
    // With a close pending the pauses end at once: the steps still to come would reach the motor
    // as a burst it cannot follow, and the window would stay open for as long as they took.
    return !p.pump.closePending();
}

// Counts are 64 bits wide here: N - done and first + N - 1 must not overflow for any N. `planned`
// is N as last read, for the pacing's plan of the steps left.
void StepMotion::ePortKeyDownpassi()
{
    m_panel.checkMotionAllowed(true);
    Pacing::Motion motion(m_panel.pacing(), false);
    const Panel &p = m_panel.panel();
    const platform::OutputMode mode = m_panel.output().mode();
    const std::int64_t phases = phasesPerCycle(mode);
    const std::int64_t current = m_panel.pacing().startPhase(StrToInt(p.Edit9.text()));
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == phases - 1 ? 0 : current + 1;
    std::int64_t last = n < phases && first + n - 1 <= phases - 1 ? first + n - 1 : phases - 1;
    const std::array<std::int32_t, 4> typed = typedPatterns(true);
    for (int d = 0; d < phases; ++d)
        PhaseTable[std::size_t(d)] = phasePattern(mode, typed, d);
    const std::int32_t port = portOrZero(p.ePort);
    std::int64_t planned = n;
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d <= last; ++d) {
            if (!step(motion, port, d, true, planned - done))
                return;
            ++done;
        }
        first = 0;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        planned = done + remaining;
        last = double(remaining) / double(phases) > 1 ? phases - 1 : remaining - 1;
    }
}

void StepMotion::backpassi()
{
    m_panel.checkMotionAllowed(false);
    Pacing::Motion motion(m_panel.pacing(), false);
    const Panel &p = m_panel.panel();
    const platform::OutputMode mode = m_panel.output().mode();
    const std::int64_t phases = phasesPerCycle(mode);
    const std::int64_t current = m_panel.pacing().startPhase(StrToInt(p.Edit9.text()));
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == 0 ? phases - 1 : current - 1;
    std::int64_t last = n < phases && first - n + 1 >= 0 ? first - n + 1 : 0;
    const std::array<std::int32_t, 4> typed = typedPatterns(false);
    for (int d = 0; d < phases; ++d)
        PhaseTable[std::size_t(2 * phases - 1 - d)] = phasePattern(mode, typed, d);
    const std::int32_t port = portOrZero(p.ePort);
    std::int64_t planned = n;
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d >= last; --d) {
            if (!step(motion, port, d, false, planned - done))
                return;
            ++done;
        }
        first = phases - 1;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        planned = done + remaining;
        last = double(remaining) / double(phases) > 1 ? 0 : phases - remaining;
    }
}

} // namespace motion
