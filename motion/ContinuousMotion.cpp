// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/ContinuousMotion.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseCycle.h"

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
    m_panel.checkMotionAllowed();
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
    Pacing &pacing = m_panel.pacing();
    Pacing::Motion run(pacing, true);
    PhaseOutput &output = m_panel.output();
    for (;;) {
        if (const Pacing::Verdict verdict = pacing.runTest(run); verdict != Pacing::Verdict::GoOn)
            return end(verdict, portOrZero());
        const bool reversed = pacing.cycleReversed(p.CheckBox2.checked());
        // Whether a pause of this cycle gave the window a turn: a cycle without one would leave
        // ON, "&STOP" and the timers unserved, and the run endless.
        bool delivered = false;
        try {
            const std::int32_t port = portOrZero();
            const platform::OutputMode mode = output.mode();
            for (int k = 0; k < phasesPerCycle(mode); ++k) {
                if (const Pacing::Verdict verdict = pacing.beforeStep(!reversed);
                    verdict != Pacing::Verdict::GoOn)
                    return end(verdict, port);
                const int phase = pacing.nextStep(run, phaseOfCycle(mode, k, reversed),
                                                  phasesPerCycle(mode), !reversed);
                const PhaseSource source = phaseSource(mode, phase);
                std::int32_t value = output.pattern(*phases[std::size_t(source.first)]);
                if (source.second != NoPattern)
                    value |= output.pattern(*phases[std::size_t(source.second)]);
                output.writePhase(port, p.coDataType.itemIndex(), value, !reversed);
                pacing.stepWritten(!reversed);
                if (const Pacing::Verdict verdict = pacing.runTest(run);
                    verdict != Pacing::Verdict::GoOn)
                    return end(verdict, port);
                const std::int32_t delay = StrToInt(p.Edit7.text());
                delivered = delivered || delay > 0;
                if (const Pacing::Verdict verdict = pacing.runPause(run, delay);
                    verdict != Pacing::Verdict::GoOn)
                    return end(verdict, port);
            }
            m_panel.raisePriority();
        } catch (const EConvertError &) {
            // The rest of the cycle is skipped without a word; the next one tries again.
        }
        if (!delivered)
            m_panel.Pause(1);
    }
}

std::int32_t ContinuousMotion::portOrZero() const
{
    try {
        return ParseNumber(m_panel.panel().ePort.text(), true);
    } catch (const EConvertError &) {
        return 0;
    }
}

void ContinuousMotion::end(Pacing::Verdict verdict, std::int32_t port)
{
    if (verdict != Pacing::Verdict::EndWithRest)
        return;
    const Panel &p = m_panel.panel();
    m_panel.output().writeRest(port, p.coDataType.itemIndex());
    p.BitBtn1.setEnabled(false);
    m_panel.reportHalt();
}

void ContinuousMotion::UnCheckON()
{
    const Panel &p = m_panel.panel();
    p.BitBtn1.setEnabled(true);
    if (p.CheckBox1.checked()) {
        m_panel.pacing().onTicked();
        return;
    }
    // A ramped stop writes the rest once the motor has slowed down.
    if (!m_panel.pacing().restAtUntick())
        return;
    m_panel.output().writeRest(ParseNumber(p.ePort.text(), true), p.coDataType.itemIndex());
    p.BitBtn1.setEnabled(false);
}

void ContinuousMotion::BitBtn3Click()
{
    const Panel &p = m_panel.panel();
    m_panel.pacing().stopPressed();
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
