// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/RampedPacing.h"

#include "motion/MotorPanel.h"

#include <algorithm>

namespace motion {

namespace {

std::int64_t nanoseconds(double seconds)
{
    return std::int64_t(seconds * 1e9 + 0.5);
}

} // namespace

RampedPacing::RampedPacing(MotorPanel &panel, const platform::MotorConfig &config)
    : Pacing(panel)
    , m_config(config)
    , m_ramp(config)
{}

int RampedPacing::motionBegins(bool run)
{
    ++m_motions;
    if (run)
        ++m_runs;
    return m_serial++;
}

void RampedPacing::motionEnds(bool run)
{
    --m_motions;
    if (run)
        --m_runs;
    m_panel.setRates(0, 0);
    if (m_motions > 0)
        return;
    // The outermost motion has returned: the motor stands, and nothing of a stop is left.
    m_moving = false;
    m_phase = -1;
    m_ramp.setSpeed(0);
    m_stopping = false;
    m_stopDone = false;
}

Pacing::Verdict RampedPacing::runTest(const Motion &run)
{
    if (refused())
        return Verdict::EndWithRest;
    if (m_panel.panel().CheckBox1.checked())
        return Verdict::GoOn;
    return m_stopping && inStop(run) ? Verdict::GoOn : Verdict::End;
}

bool RampedPacing::cycleReversed(bool asked)
{
    // The motor turns only once it has slowed to the starting speed.
    if (!m_moving || (m_ramp.reached() && m_ramp.target() <= m_config.startSpeed))
        m_forward = !asked;
    return !m_forward;
}

Pacing::Verdict RampedPacing::runPause(const Motion &run, std::int32_t delay)
{
    const Panel &p = m_panel.panel();
    const bool on = p.CheckBox1.checked();
    if (delay <= 0) {
        m_panel.setRates(0, 0);
        if (!on) {
            // No rate to slow down from: the rest at once.
            m_stopping = false;
            m_stopDone = true;
            return Verdict::EndWithRest;
        }
        m_panel.Pause(delay);
        return refused() ? Verdict::EndWithRest : Verdict::GoOn;
    }
    const double rate = m_panel.rateOfDelay(delay);
    if (!m_moving) {
        m_ramp.start(rate);
        m_moving = true;
    }
    const bool turning = p.CheckBox2.checked() == m_forward;
    if (!on || turning)
        m_ramp.slowDown();
    else
        m_ramp.setTarget(rate);
    const double interval = m_ramp.nextInterval();
    m_panel.setRates(m_ramp.speed(), m_ramp.target());
    m_dueNs = m_panel.panel().output.now() + nanoseconds(interval);
    // A ramped stop's pauses run out whatever is pending: the motor stops at the ramp's rate.
    const bool stopping = !on && m_stopping;
    m_panel.PauseNs(nanoseconds(interval),
                    stopping ? MotorPanel::Pauser::Stop : MotorPanel::Pauser::Run);
    if (refused())
        return Verdict::EndWithRest;
    if (p.CheckBox1.checked())
        return Verdict::GoOn;
    if (m_stopping && inStop(run) && m_ramp.reached() && m_ramp.target() <= m_config.startSpeed) {
        // The ramped stop is over: the port's rest, as "&STOP" writes it at once.
        m_stopping = false;
        m_stopDone = true;
        m_panel.setRates(0, 0);
        return Verdict::EndWithRest;
    }
    // A stop that another run ended while this one paused leaves nothing more to write.
    return m_stopDone && inStop(run) ? Verdict::End : Verdict::GoOn;
}

Pacing::Verdict RampedPacing::stepPause(std::int32_t delay, std::int64_t remaining, bool forward)
{
    if (delay <= 0) {
        m_panel.setRates(0, 0);
        m_panel.Pause(delay, MotorPanel::Pauser::Step);
        return refused() ? Verdict::EndWithRest : Verdict::GoOn;
    }
    const double cruise = m_panel.rateOfDelay(delay);
    // Planned again at every step, from the speed the motor has, so that a larger Edit8 extends
    // the move and a motion nested in a pause hands its speed on.
    const double instant = std::min(m_config.startSpeed, cruise);
    const double entry =
        m_moving && forward == m_forward ? std::max(m_ramp.speed(), instant) : instant;
    const RampMove move(m_config, std::max<std::int64_t>(remaining, 1), cruise, entry);
    const double interval = move.interval(0);
    m_ramp.setSpeed(move.speedAt(1));
    m_moving = true;
    m_forward = forward;
    m_panel.setRates(1 / interval, move.peak());
    m_dueNs = m_panel.panel().output.now() + nanoseconds(interval);
    m_panel.PauseNs(nanoseconds(interval), MotorPanel::Pauser::Step);
    return refused() ? Verdict::EndWithRest : Verdict::GoOn;
}

std::int64_t RampedPacing::startPhase(std::int64_t shown) const
{
    // Edit9 is shown after a step's pause: a motion nested in it starts from the phase written.
    return m_moving && m_phase >= 0 ? m_phase : shown;
}

int RampedPacing::nextStep(Motion &motion, int phase, int phases, bool forward)
{
    // A motion started inside another's pause takes the step that pause was waiting for, not an
    // earlier one: a handler runs as soon as its message comes.
    if (m_moving && motion.lastPhase < 0)
        m_panel.panel().output.waitUntil(m_dueNs);
    // A STEP/DIR driver keeps its own phase: a step is a step.
    if (m_panel.output().mode() == platform::OutputMode::StepDir)
        return phase;
    if (m_moving && m_phase >= 0) {
        if (motion.lastPhase < 0)
            motion.phaseShift = m_phase + (forward ? 1 : -1) - phase;
        else if (m_phase != motion.lastPhase)
            motion.phaseShift += m_phase - motion.lastPhase;
    }
    const int written = ((phase + motion.phaseShift) % phases + phases) % phases;
    motion.lastPhase = written;
    m_phase = written;
    return written;
}

void RampedPacing::stopPressed()
{
    // Only a run under way has a speed to slow down from.
    if (m_config.stop != platform::StopMode::Ramp || m_runs == 0)
        return;
    m_stopping = true;
    m_stopDone = false;
    m_stopSerial = m_serial;
}

void RampedPacing::onTicked()
{
    m_stopping = false;
    m_stopDone = false;
}

} // namespace motion
