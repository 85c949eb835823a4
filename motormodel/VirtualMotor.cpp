// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/VirtualMotor.h"

#include "platform/PortView.h"

#include <algorithm>

namespace motormodel {

// Turns the writes on a port into the figures of a motor. follow() reads the writes in order and
// hands each to apply(), which feeds either the STEP/DIR model or the coils' model, as m_config
// says, and passes the steps found there to m_lostSteps. figures() and shaftDegrees() only read
// what has built up. Another output or other limits go through recount(), which empties the models
// so that the next follow() replays the writes.
VirtualMotor::VirtualMotor()
    : m_stepDir(m_config)
{}

int VirtualMotor::stepsPerTurn() const
{
    // Used as a divisor below, so a configured 0 gives way to the model's own number.
    return m_config.stepsPerTurn > 0 ? m_config.stepsPerTurn : StepperModel::StepsPerTurn;
}

bool VirtualMotor::setOutputConfig(const platform::OutputConfig &config)
{
    if (config == m_config)
        return false;
    m_config = config;
    recount();
    return true;
}

bool VirtualMotor::setLimits(std::optional<double> pullInStepsPerSecond,
                             std::optional<double> maxAccelerationStepsPerSecond2)
{
    // A scratch model takes the limits first, so that both sides of the comparison are as
    // LostSteps keeps them.
    LostSteps limits;
    limits.setLimits(pullInStepsPerSecond, maxAccelerationStepsPerSecond2);
    if (limits.pullIn() == m_lostSteps.pullIn() &&
        limits.maxAcceleration() == m_lostSteps.maxAcceleration())
        return false;
    m_lostSteps.setLimits(pullInStepsPerSecond, maxAccelerationStepsPerSecond2);
    recount();
    return true;
}

void VirtualMotor::recount()
{
    m_coils = StepperModel();
    // Built from m_config, which must therefore hold the new output before recount() is called.
    m_stepDir = StepDirMotor(m_config);
    m_lostSteps.restart();
    m_lostHalfSteps = 0;
    // The counts start again from what the port still holds.
    m_seen = 0;
    // The replay counts afresh: if the port's first write is by then number 100, follow() sets
    // this to 100.
    m_missed = 0;
}

void VirtualMotor::resetCounts()
{
    m_coils.resetCounts();
    m_stepDir.resetCounts();
    m_lostSteps.resetCount();
    // m_seen and m_lostHalfSteps stay, so no write is read twice and the rotor keeps its lag.
    m_missed = 0;
}

void VirtualMotor::follow(const platform::PortView &port)
{
    if (!port.running())
        return;
    const std::uintptr_t id = port.writesId();
    if (id == 0) {
        apply(port.data(), port.now());
        return;
    }
    // A restarted driver starts a new record.
    if (id != m_writesId || port.writeCount() < m_seen)
        m_seen = 0;
    m_writesId = id;
    const std::uint64_t count = port.writeCount();
    // With 10 seen, a first write of 25 and a count of 40, 15 are missed and 25 to 39 are applied.
    const std::uint64_t from = std::max(m_seen, port.firstWrite());
    m_missed += from - m_seen;
    for (std::uint64_t number = from; number < count; ++number) {
        const platform::PortView::Write write = port.write(number);
        apply(write.data, write.microseconds);
    }
    m_seen = count;
}

void VirtualMotor::apply(std::uint8_t data, std::uint64_t microseconds)
{
    // A step the field (or the driver) takes goes to the lost steps' model. A rotor let go (no
    // field, the driver disabled) starts from rest, and so does the field that holds it again: the
    // first write of a start from rest is its first step.
    if (driver()) {
        const std::uint64_t steps = m_stepDir.steps();
        m_stepDir.apply(data, microseconds);
        if (!m_stepDir.enabled())
            m_lostSteps.release();
        // A write may change lines without stepping, so the step shows only in the count.
        if (m_stepDir.steps() != steps)
            m_lostSteps.step(microseconds, m_stepDir.lastDirection());
        return;
    }
    // Both are read before apply() changes the model.
    const bool held = m_coils.held();
    const std::int64_t before = m_coils.position();
    const StepperModel::Move move = m_coils.apply(data, microseconds);
    if (!m_coils.held()) {
        m_lostSteps.release();
        return;
    }
    if (move == StepperModel::Move::Forward || move == StepperModel::Move::Backward) {
        // The field moved without the rotor: a lost step from 10 to 12 adds 2, one lost backward
        // takes 2 off.
        if (!m_lostSteps.step(microseconds, move == StepperModel::Move::Forward ? 1 : -1))
            m_lostHalfSteps += m_coils.position() - before;
    } else if (!held) {
        // No move tells the direction here, so the last one serves, and 0 counts as forward.
        m_lostSteps.step(microseconds, m_coils.lastDirection() < 0 ? -1 : 1);
    }
}

double VirtualMotor::shaftDegrees() const
{
    if (driver()) {
        if (m_lostSteps.behind() == 0)
            return m_stepDir.angleDegrees();
        const std::int64_t turn = stepsPerTurn();
        const std::int64_t rotor = m_stepDir.position() - m_lostSteps.behind();
        // % keeps the sign in C++: with 200 steps, rotor -3 becomes 197, which is 354.6 degrees.
        const std::int64_t inTurn = ((rotor % turn) + turn) % turn;
        return double(inTurn) * 360.0 / double(turn);
    }
    // The coils count half steps: at 200 steps a turn has 400, so position 50 with a lag of 2
    // gives 43.2 degrees.
    const std::int64_t turn = 2 * std::int64_t(stepsPerTurn());
    const std::int64_t rotor = m_coils.position() - m_lostHalfSteps;
    const std::int64_t inTurn = ((rotor % turn) + turn) % turn;
    return double(inTurn) * 360.0 / double(turn);
}

VirtualMotor::Figures VirtualMotor::figures(std::uint64_t now) const
{
    Figures f;
    const auto direction = [](bool standing, int last) {
        if (!standing && last > 0)
            return Direction::Forward;
        if (!standing && last < 0)
            return Direction::Backward;
        return Direction::Standing;
    };
    const auto recently = [now](std::uint64_t count, std::uint64_t time) {
        // The min() keeps the unsigned difference from wrapping when the time lies after now; the
        // age is then 0.
        return count > 0 && now - std::min(now, time) < WarningShownFor;
    };
    f.limited = m_lostSteps.limited();
    f.lost = m_lostSteps.lost();
    f.reason = m_lostSteps.reason();
    f.missed = m_missed;
    f.shaftDegrees = shaftDegrees();
    if (driver()) {
        const StepDirMotor &motor = m_stepDir;
        const bool standing = motor.standing(now);
        f.steps = double(motor.steps());
        f.direction = direction(standing, motor.lastDirection());
        f.rate = motor.stepRate(now);
        f.turnsPerMinute = f.rate * 60.0 / stepsPerTurn();
        f.period = motor.lastStepPeriod();
        f.faults = motor.earlyEdges();
        if (recently(motor.earlyEdges(), motor.lastEarlyEdgeTime()))
            f.warning = Warning::EarlyEdge;
        const bool enableLine = m_config.lines.enable != platform::NoLine;
        if (motor.enabled() && standing)
            f.note = enableLine ? Note::DriverHeldEnable : Note::DriverHeldAlways;
        else if (!motor.enabled() && standing)
            f.note = Note::DriverDisabled;
        return f;
    }
    const StepperModel &motor = m_coils;
    const bool standing = motor.standing(now);
    const double rate = motor.stepRate(now);
    const std::uint64_t halfSteps = motor.halfStepsMoved();
    f.steps = halves() ? double(halfSteps) : double(halfSteps) / 2.0;
    f.direction = direction(standing, motor.lastDirection());
    // The model's rate is in full steps: 100 per second shows as 200 half steps, yet makes 30
    // turns per minute at 200 steps, hence the undoubled rate below.
    f.rate = halves() ? 2.0 * rate : rate;
    f.turnsPerMinute = rate * 60.0 / stepsPerTurn();
    f.period = motor.lastPhasePeriod();
    f.faults = motor.jumps();
    if (recently(motor.jumps(), motor.lastJumpTime()))
        f.warning = Warning::Jump;
    // Must come before the test for CoilsHeld, which would also match.
    if (motor.energised() && standing && motor.field() < 0)
        f.note = Note::CoilsCancel;
    else if (motor.energised() && standing)
        f.note = Note::CoilsHeld;
    else if (!motor.energised() && standing)
        f.note = Note::CoilsFree;
    return f;
}

} // namespace motormodel
