// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Homing.h"

#include "motion/Convert.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseCycle.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace motion {

// Finds the home switch by single steps and sets the position to 0 where the switch releases.
// seekHome reads port, patterns and starting phase from the panel once, then runs two loops over
// step: towards the switch until it is active, then away until it is released. Each step asks the
// pacing first, writes the phase, counts it and then pauses. Halts write the rest and go through
// reportHalt, which throws the recorded reason, so setHome is reached only when both loops
// succeed.
Homing::Homing(MotorPanel &panel)
    : m_panel(panel)
{}

std::int32_t Homing::delayFor(double rate) const
{
    const double unitUs = m_panel.outputConfig().unitMicroseconds;
    // With units of 100 microseconds, 200 steps a second gives 1e6 / (200 * 100) = 50 units; a
    // very fast rate still waits one unit.
    return std::int32_t(std::clamp(std::lround(1e6 / (rate * unitUs)), 1L, 1'000'000L));
}

void Homing::fail(platform::Text reason)
{
    // This only records the reason. The rest must be written before reportHalt, which throws and
    // so ends the homing.
    m_panel.haltMotion(std::move(reason));
    m_panel.output().writeRest(m_port, m_panel.panel().coDataType.itemIndex());
    m_panel.reportHalt();
}

bool Homing::step(Pacing::Motion &motion, std::int64_t &phase, bool forward, std::int32_t delay,
                  std::int64_t remaining)
{
    const Panel &p = m_panel.panel();
    Pacing &pacing = m_panel.pacing();
    PhaseOutput &output = m_panel.output();
    if (pacing.beforeStep(forward) != Pacing::Verdict::GoOn) {
        output.writeRest(m_port, p.coDataType.itemIndex());
        m_panel.reportHalt();
        return false;
    }
    const int phases = phasesPerCycle(output.mode());
    // The second modulo keeps a backward step in range: from phase 0 of a cycle of 4, (-1 % 4 + 4)
    // % 4 is 3.
    const int next = int(((phase + (forward ? 1 : -1)) % phases + phases) % phases);
    const int written = pacing.nextStep(motion, next, phases, forward);
    output.writePhase(m_port, p.coDataType.itemIndex(),
                      phasePattern(output.mode(), m_typed, written), forward);
    pacing.stepWritten(forward);
    const Pacing::Verdict verdict = pacing.stepPause(delay, remaining, forward);
    m_panel.raisePriority();
    // Keeps the phase nextStep returned rather than next, so the following step starts from what
    // was really written.
    phase = written;
    p.Edit9.setText(std::to_string(written));
    if (verdict == Pacing::Verdict::EndWithRest) {
        output.writeRest(m_port, p.coDataType.itemIndex());
        m_panel.reportHalt();
        return false;
    }
    return !p.pump.closePending();
}

void Homing::seekHome()
{
    const platform::InputConfig &config = m_panel.inputs().config();
    if (!config.home.wired() || !m_panel.inputs().listening())
        throw platform::TextError(
            platform::Text(MORADEL_TEXT("Inputs", "Nessun interruttore di home in [Ingressi]")));
    const bool towards = config.homeForward;
    m_panel.checkMotionAllowed(towards);
    if (m_seeking)
        return;
    struct Seeking
    {
        bool &flag;
        explicit Seeking(bool &f)
            : flag(f = true)
        {}
        // Runs on exceptions too; a flag left set would make every later seekHome return at once.
        ~Seeking() { flag = false; }
        Seeking(const Seeking &) = delete;
        Seeking &operator=(const Seeking &) = delete;
    } seeking(m_seeking);

    const Panel &p = m_panel.panel();
    Pacing::Motion motion(m_panel.pacing(), false);
    try {
        m_port = ParseNumber(p.ePort.text(), true);
    } catch (const EConvertError &) {
        m_port = 0;
    }
    const TextField *fields[4] = {&p.Edit1, &p.Edit2, &p.Edit3, &p.Edit4};
    for (std::size_t k = 0; k < 4; ++k)
        m_typed[k] = m_panel.output().pattern(*fields[k]);
    std::int64_t phase = 0;
    try {
        phase = m_panel.pacing().startPhase(StrToInt(p.Edit9.text()));
    } catch (const EConvertError &) {
    }

    InputWatch &inputs = m_panel.inputs();
    const std::int32_t seekDelay = delayFor(config.homeSpeed);
    for (std::int64_t done = 0;; ++done) {
        inputs.poll();
        // Tested before the travel limit, so a switch already active costs no step, and one
        // reached by the last allowed step still counts.
        if (inputs.active(InputSwitch::Home))
            break;
        if (done >= config.homeTravel)
            return fail(platform::Text(
                MORADEL_TEXT_N("Inputs", "Home non trovata in %n passi: motore fermato"), {},
                config.homeTravel));
        if (!step(motion, phase, towards, seekDelay, config.homeTravel - done))
            return;
    }
    // Never below one step a second: a homeSpeed of 2 backs off at 1, not 0.5.
    const std::int32_t backDelay = delayFor(std::max(config.homeSpeed / 4, 1.0));
    for (std::int64_t done = 0;; ++done) {
        inputs.poll();
        // Release is debounced, so some steps may follow the line's change, and homeBackoff has to
        // cover them.
        if (!inputs.active(InputSwitch::Home))
            break;
        if (done >= config.homeBackoff)
            return fail(platform::Text(
                MORADEL_TEXT_N("Inputs", "Home non rilasciata in %n passi: motore fermato"), {},
                config.homeBackoff));
        if (!step(motion, phase, !towards, backDelay, 1))
            return;
    }
    inputs.setHome();
}

} // namespace motion
