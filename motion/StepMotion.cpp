// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/StepMotion.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseCycle.h"
#include "motion/Ramp.h"

#include <algorithm>
#include <array>
#include <string>

namespace motion {

namespace {

std::int32_t portOrZero(const TextField &ePort)
{
    try {
        return ParseNumber(ePort.text(), true);
    } catch (const EConvertError &) {
        return 0;
    }
}

// A run that ends leaves the motor window's figures at rest.
struct RatesAtRest
{
    MotorPanel &panel;
    ~RatesAtRest() { panel.setRates(0, 0); }
};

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

std::optional<RampMove> StepMotion::plan(std::int64_t steps) const
{
    if (!m_panel.motorConfig().ramped() || steps <= 0)
        return std::nullopt;
    const std::int32_t delay = StrToInt(m_panel.panel().Edit5.text());
    if (delay <= 0)
        return std::nullopt;
    return RampMove(m_panel.motorConfig(), steps, m_panel.rateOfDelay(delay));
}

bool StepMotion::step(std::int32_t port, std::int32_t value, int phase, bool forward,
                      const std::optional<RampMove> &move, std::int64_t index)
{
    const Panel &p = m_panel.panel();
    m_panel.output().writePhase(port, p.coDataType.itemIndex(), value, forward);
    const std::int32_t delay = StrToInt(p.Edit5.text());
    if (!move)
        m_panel.setRates(m_panel.rateOfDelay(delay), m_panel.rateOfDelay(delay));
    if (move && delay > 0) {
        // Steps beyond the planned move (a larger Edit8 typed meanwhile) go at its last step's
        // speed, the starting speed or below.
        const double interval = move->interval(std::min(index, move->steps() - 1));
        m_panel.setRates(1 / interval, move->peak());
        m_panel.PauseNs(std::int64_t(interval * 1e9 + 0.5), MotorPanel::Pauser::Step);
    } else {
        m_panel.Pause(delay, MotorPanel::Pauser::Step);
    }
    // Without a pause the steps follow each other at once; N can be two thousand million.
    if (delay <= 0)
        p.pump.keepResponsive();
    m_panel.raisePriority();
    p.Edit9.setText(std::to_string(phase));
    // With a close pending the pauses end at once: the steps still to come would reach the motor
    // as a burst it cannot follow, and the window would stay open for as long as they took.
    return !p.pump.closePending();
}

// Counts are 64 bits wide here: N - done and first + N - 1 must not overflow for any N.
void StepMotion::ePortKeyDownpassi()
{
    const RatesAtRest rest{m_panel};
    const Panel &p = m_panel.panel();
    const platform::OutputMode mode = m_panel.output().mode();
    const std::int64_t phases = phasesPerCycle(mode);
    const std::int64_t current = StrToInt(p.Edit9.text());
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == phases - 1 ? 0 : current + 1;
    std::int64_t last = n < phases && first + n - 1 <= phases - 1 ? first + n - 1 : phases - 1;
    const TextField *fields[4] = {&p.Edit1, &p.Edit2, &p.Edit3, &p.Edit4};
    std::array<std::int32_t, 4> typed = {};
    for (std::size_t slot = 0; slot < 4; ++slot)
        typed[slot] = ParseNumber(fields[slot]->text(), true);
    for (int d = 0; d < phases; ++d)
        PhaseTable[std::size_t(d)] = phasePattern(mode, typed, d);
    const std::int32_t port = portOrZero(p.ePort);
    const std::optional<RampMove> move = plan(n);
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d <= last; ++d) {
            if (!step(port, PhaseTable[std::size_t(d)], int(d), true, move, done))
                return;
            ++done;
        }
        first = 0;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        last = double(remaining) / double(phases) > 1 ? phases - 1 : remaining - 1;
    }
}

void StepMotion::backpassi()
{
    const RatesAtRest rest{m_panel};
    const Panel &p = m_panel.panel();
    const platform::OutputMode mode = m_panel.output().mode();
    const std::int64_t phases = phasesPerCycle(mode);
    const std::int64_t current = StrToInt(p.Edit9.text());
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == 0 ? phases - 1 : current - 1;
    std::int64_t last = n < phases && first - n + 1 >= 0 ? first - n + 1 : 0;
    const TextField *fields[4] = {&p.Edit4, &p.Edit3, &p.Edit2, &p.Edit1};
    std::array<std::int32_t, 4> typed = {};
    for (std::size_t slot = 0; slot < 4; ++slot)
        typed[3 - slot] = ParseNumber(fields[slot]->text(), true);
    for (int d = 0; d < phases; ++d)
        PhaseTable[std::size_t(2 * phases - 1 - d)] = phasePattern(mode, typed, d);
    const std::int32_t port = portOrZero(p.ePort);
    const std::optional<RampMove> move = plan(n);
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d >= last; --d) {
            if (!step(port, PhaseTable[std::size_t(2 * phases - 1 - d)], int(d), false, move, done))
                return;
            ++done;
        }
        first = phases - 1;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        last = double(remaining) / double(phases) > 1 ? 0 : phases - remaining;
    }
}

} // namespace motion
