// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/ContinuousMotion.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseCycle.h"
#include "motion/Ramp.h"

#include <array>
#include <string>

namespace motion {

ContinuousMotion::ContinuousMotion(MotorPanel &panel)
    : m_panel(panel)
{
    const Panel &p = m_panel.panel();
    p.BitBtn1.clicked.setHandler([this] { btnAvviaClick(); });
    p.CheckBox1.clicked.setHandler([this] { UnCheckON(); });
    p.BitBtn3.clicked.setHandler([this] { BitBtn3Click(); });
    p.TrackBar1.changed.setHandler([this] { trackview(); });
}

void ContinuousMotion::btnAvviaClick()
{
    std::uint16_t key = VK_RETURN;
    ePortKeyDown(&m_panel, key, 0);
}

void ContinuousMotion::ePortKeyDown(const void * /*Sender*/, std::uint16_t & /*Key*/,
                                    ShiftState /*Shift*/)
{
    // Each run costs stack on the one thread; a sequence of START lines would nest without end.
    if (m_depth >= MaxNestedRuns)
        return;
    struct Nesting
    {
        int &depth;
        explicit Nesting(int &d)
            : depth(++d)
        {}
        ~Nesting() { --depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
    } nesting(m_depth);

    const Panel &p = m_panel.panel();
    const std::array<TextField *, 4> phases = {&p.Edit1, &p.Edit2, &p.Edit3, &p.Edit4};
    const bool ramped = m_panel.motorConfig().ramped();
    Ramp ramp(m_panel.motorConfig());
    // A run that ends leaves the figures at rest; an outer run sets them again at its next step.
    struct Rates
    {
        MotorPanel &panel;
        ~Rates() { panel.setRates(0, 0); }
    } rates{m_panel};
    bool started = false;
    // With a ramp the run turns only once it has slowed to the starting speed.
    bool direction = p.CheckBox2.checked();
    for (;;) {
        if (!p.CheckBox1.checked() && !stopsOnRamp())
            return;
        if (ramped && p.CheckBox2.checked() != direction && ramp.reached() &&
            ramp.target() <= m_panel.motorConfig().startSpeed)
            direction = p.CheckBox2.checked();
        const bool reversed = ramped ? direction : p.CheckBox2.checked();
        // Whether a pause of this cycle gave the window a turn: a cycle without one would leave
        // ON, "&STOP" and the timers unserved, and the run endless.
        bool delivered = false;
        try {
            std::int32_t port = 0;
            try {
                port = ParseNumber(p.ePort.text(), true);
            } catch (const EConvertError &) {
                port = 0;
            }
            PhaseOutput &output = m_panel.output();
            const platform::OutputMode mode = output.mode();
            for (int k = 0; k < phasesPerCycle(mode); ++k) {
                const PhaseSource source = phaseSource(mode, phaseOfCycle(mode, k, reversed));
                std::int32_t value = ParseNumber(phases[std::size_t(source.first)]->text(), true);
                if (source.second != NoPattern)
                    value |= ParseNumber(phases[std::size_t(source.second)]->text(), true);
                output.writePhase(port, p.coDataType.itemIndex(), value, !reversed);
                if (!p.CheckBox1.checked() && !stopsOnRamp())
                    return;
                const std::int32_t delay = StrToInt(p.Edit7.text());
                delivered = delivered || delay > 0;
                if (!ramped || delay <= 0) {
                    m_panel.setRates(m_panel.rateOfDelay(delay), m_panel.rateOfDelay(delay));
                    if (!p.CheckBox1.checked()) {
                        // No rate to slow down from: the rest at once.
                        m_stopping = false;
                        output.writeRest(port, p.coDataType.itemIndex());
                        return;
                    }
                    m_panel.Pause(delay);
                    continue;
                }
                const double rate = m_panel.rateOfDelay(delay);
                if (!started) {
                    ramp.start(rate);
                    started = true;
                }
                if (!p.CheckBox1.checked() || p.CheckBox2.checked() != direction)
                    ramp.slowDown();
                else
                    ramp.setTarget(rate);
                const double interval = ramp.nextInterval();
                m_panel.setRates(ramp.speed(), ramp.target());
                m_panel.PauseNs(std::int64_t(interval * 1e9 + 0.5));
                if (!p.CheckBox1.checked() && stopsOnRamp() &&
                    ((ramp.reached() && ramp.target() <= m_panel.motorConfig().startSpeed) ||
                     p.pump.closePending())) {
                    // The ramped stop is over: the port's rest, as "&STOP" writes it at once.
                    m_stopping = false;
                    m_panel.setRates(0, 0);
                    output.writeRest(port, p.coDataType.itemIndex());
                    p.BitBtn1.setEnabled(false);
                    return;
                }
            }
            m_panel.raisePriority();
        } catch (const EConvertError &) {
            // The rest of the cycle is skipped without a word; the next one tries again.
        }
        if (!delivered)
            m_panel.Pause(1);
    }
}

bool ContinuousMotion::stopsOnRamp() const
{
    return m_stopping && m_panel.motorConfig().ramped();
}

void ContinuousMotion::UnCheckON()
{
    const Panel &p = m_panel.panel();
    p.BitBtn1.setEnabled(true);
    if (p.CheckBox1.checked()) {
        m_stopping = false;
        return;
    }
    // A ramped stop writes the rest once the motor has slowed down.
    if (m_stopping)
        return;
    m_panel.output().writeRest(ParseNumber(p.ePort.text(), true), p.coDataType.itemIndex());
    p.BitBtn1.setEnabled(false);
}

void ContinuousMotion::BitBtn3Click()
{
    const Panel &p = m_panel.panel();
    // Only a run under way has a speed to slow down from.
    m_stopping = m_depth > 0 && m_panel.motorConfig().ramped() &&
                 m_panel.motorConfig().stop == platform::StopMode::Ramp;
    p.CheckBox1.setChecked(false);
    p.BitBtn1.setEnabled(false);
}

void ContinuousMotion::trackview()
{
    const Panel &p = m_panel.panel();
    // Computed wide: the delay at top speed times 51 need not fit 32 bits, and a run then reports
    // nothing but refuses the delay, as it does any text that does not convert.
    const std::int64_t delay = std::int64_t(StrToInt(p.Edit6.text())) *
                               (std::int64_t(p.TrackBar1.max()) - p.TrackBar1.position() + 1);
    p.Edit7.setText(std::to_string(delay));
}

} // namespace motion
