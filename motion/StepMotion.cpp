// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/StepMotion.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "port/tavrenio.h"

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

bool StepMotion::step(std::int32_t port, std::int32_t value, int phase)
{
    const Panel &p = m_panel.panel();
    tavrenio::PortWriteX(port, p.coDataType.itemIndex(), value);
    const std::int32_t delay = StrToInt(p.Edit5.text());
    m_panel.Pause(delay, MotorPanel::Pauser::Step);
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
    const Panel &p = m_panel.panel();
    const std::int64_t current = StrToInt(p.Edit9.text());
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == 3 ? 0 : current + 1;
    std::int64_t last = n < 4 && first + n - 1 <= 3 ? first + n - 1 : 3;
    const TextField *fields[4] = {&p.Edit1, &p.Edit2, &p.Edit3, &p.Edit4};
    for (std::size_t slot = 0; slot < 4; ++slot)
        PhaseTable[slot] = ParseNumber(fields[slot]->text(), true);
    const std::int32_t port = portOrZero(p.ePort);
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d <= last; ++d) {
            if (!step(port, PhaseTable[std::size_t(d)], int(d)))
                return;
            ++done;
        }
        first = 0;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        last = double(remaining) / 4 > 1 ? 3 : remaining - 1;
    }
}

void StepMotion::backpassi()
{
    const Panel &p = m_panel.panel();
    const std::int64_t current = StrToInt(p.Edit9.text());
    const std::int64_t n = StrToInt(p.Edit8.text());
    std::int64_t first = current == 0 ? 3 : current - 1;
    std::int64_t last = n < 4 && first - n + 1 >= 0 ? first - n + 1 : 0;
    const TextField *fields[4] = {&p.Edit4, &p.Edit3, &p.Edit2, &p.Edit1};
    for (std::size_t slot = 0; slot < 4; ++slot)
        PhaseTable[4 + slot] = ParseNumber(fields[slot]->text(), true);
    const std::int32_t port = portOrZero(p.ePort);
    std::int64_t done = 0;
    while (StrToInt(p.Edit8.text()) > done) {
        for (std::int64_t d = first; d >= last; --d) {
            if (!step(port, PhaseTable[std::size_t(7 - d)], int(d)))
                return;
            ++done;
        }
        first = 3;
        const std::int64_t remaining = StrToInt(p.Edit8.text()) - done;
        last = double(remaining) / 4 > 1 ? 0 : 4 - remaining;
    }
}

} // namespace motion
