// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Ramp.h"

#include <algorithm>
#include <cmath>

namespace motion {

namespace {

// The time to cover `distance` steps from speed v at acceleration a (a > 0).
double timeToCover(double v, double a, double distance)
{
    return (std::sqrt(v * v + 2 * a * distance) - v) / a;
}

} // namespace

Ramp::Ramp(const platform::MotorConfig &config)
    : m_config(config)
{
    if (m_config.deceleration <= 0)
        m_config.deceleration = m_config.acceleration;
}

void Ramp::start(double target)
{
    m_target = std::max(target, 0.0);
    m_speed = std::min(m_config.startSpeed, m_target);
    m_slowSteps = 0;
}

void Ramp::setTarget(double target)
{
    target = std::max(target, 0.0);
    if (target != m_target)
        m_slowSteps = 0;
    m_target = target;
}

double Ramp::nextInterval()
{
    const double v = m_speed;
    if (v < m_target) {
        const double a = m_config.acceleration;
        const double t = timeToCover(v, a, 1);
        if (v + a * t <= m_target) {
            m_speed = v + a * t;
            return t;
        }
        // The target is reached within the step; the rest of it at the target.
        const double rise = (m_target - v) / a;
        const double covered = (v + m_target) / 2 * rise;
        m_speed = m_target;
        return rise + (1 - covered) / m_target;
    }
    if (v > m_target) {
        if (m_slowSteps == 0) {
            const double span = (v * v - m_target * m_target) / (2 * m_config.deceleration);
            m_slowSteps = std::max<std::int64_t>(1, std::int64_t(std::ceil(span - 1e-9)));
            m_slowRate = (v * v - m_target * m_target) / (2 * double(m_slowSteps));
        }
        --m_slowSteps;
        const double next =
            m_slowSteps == 0 ? m_target : std::sqrt(std::max(0.0, v * v - 2 * m_slowRate));
        m_speed = next;
        return 2 / (v + next);
    }
    if (m_target > 0)
        return 1 / m_target;
    // At rest and staying there, a step is a start from rest and a stop again.
    return m_config.acceleration > 0 ? timeToCover(0, m_config.acceleration, 1) : 0;
}

RampMove::RampMove(const platform::MotorConfig &config, std::int64_t steps, double cruise)
    : m_v0(config.startSpeed)
    , m_a(config.acceleration)
    , m_d(config.deceleration > 0 ? config.deceleration : config.acceleration)
    , m_steps(double(std::max<std::int64_t>(steps, 0)))
{
    if (cruise <= m_v0 || m_a <= 0) {
        // No faster than an instant start may go: the whole move at the cruise.
        m_v0 = cruise;
        m_peak = cruise;
        m_accelSteps = 0;
        m_slowSteps = 0;
    } else {
        const double rise = cruise * cruise - m_v0 * m_v0;
        m_accelSteps = rise / (2 * m_a);
        m_slowSteps = rise / (2 * m_d);
        m_peak = cruise;
        if (m_accelSteps + m_slowSteps > m_steps) {
            const double peak2 = m_v0 * m_v0 + 2 * m_steps * m_a * m_d / (m_a + m_d);
            m_peak = std::sqrt(peak2);
            m_accelSteps = m_steps * m_d / (m_a + m_d);
            m_slowSteps = m_steps - m_accelSteps;
        }
    }
    const double cruiseSteps = m_steps - m_accelSteps - m_slowSteps;
    m_total = (m_accelSteps > 0 ? timeToCover(m_v0, m_a, m_accelSteps) : 0) +
              (m_peak > 0 ? cruiseSteps / m_peak : 0) +
              (m_slowSteps > 0 ? timeToCover(m_v0, m_d, m_slowSteps) : 0);
}

double RampMove::timeAt(double position) const
{
    position = std::clamp(position, 0.0, m_steps);
    if (position <= m_accelSteps)
        return m_accelSteps > 0 ? timeToCover(m_v0, m_a, position) : 0;
    const double left = m_steps - position;
    if (left <= m_slowSteps)
        return m_total - (m_slowSteps > 0 ? timeToCover(m_v0, m_d, left) : 0);
    const double rise = m_accelSteps > 0 ? timeToCover(m_v0, m_a, m_accelSteps) : 0;
    return m_peak > 0 ? rise + (position - m_accelSteps) / m_peak : rise;
}

} // namespace motion
