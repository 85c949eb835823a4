// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Ramp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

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

void Ramp::setSpeed(double speed)
{
    m_speed = std::max(speed, 0.0);
    m_slowSteps = 0;
}

RampMove::RampMove(const platform::MotorConfig &config, std::int64_t steps, double cruise)
    : RampMove(config, steps, cruise, std::min(config.startSpeed, cruise))
{}

RampMove::RampMove(const platform::MotorConfig &config, std::int64_t steps, double cruise,
                   double fromSpeed)
    : m_steps(double(std::max<std::int64_t>(steps, 0)))
{
    const double a = config.acceleration;
    const double d = config.deceleration > 0 ? config.deceleration : config.acceleration;
    const double c2 = cruise * cruise;
    if (a <= 0 || (cruise <= config.startSpeed && fromSpeed <= config.startSpeed)) {
        // No faster than an instant start may go: the whole move at the cruise.
        add(0, c2, 0);
        m_peak = cruise;
        return;
    }
    const double v0 = config.startSpeed;
    const double s2 = fromSpeed * fromSpeed;
    const double n = m_steps;
    // The speed's square as the least of: up from the entry at a (or down from it at d when the
    // motor comes in faster than it may go), the cruise, and the landing at the starting speed.
    struct Line
    {
        double at0;
        double slope;
        double at(double x) const { return at0 + slope * x; }
    };
    const Line landing{v0 * v0 + 2 * d * n, -2 * d};
    const bool fromAbove = s2 > std::min(c2, landing.at0);
    const Line entry{s2, fromAbove ? -2 * d : 2 * a};
    const Line flat{c2, 0};
    const auto square = [&](double x) {
        const double ceiling = std::min(flat.at(x), landing.at(x));
        return fromAbove ? std::max(entry.at(x), ceiling) : std::min(entry.at(x), ceiling);
    };
    // The breakpoints: where any two of the lines cross.
    const Line lines[] = {entry, flat, landing};
    double cuts[8] = {0, n};
    int cutCount = 2;
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (lines[i].slope == lines[j].slope)
                continue;
            const double x = (lines[j].at0 - lines[i].at0) / (lines[i].slope - lines[j].slope);
            if (x > 0 && x < n)
                cuts[cutCount++] = x;
        }
    }
    for (int i = 1; i < cutCount; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    for (int k = 0; k + 1 < cutCount; ++k) {
        const double x0 = cuts[k], x1 = cuts[k + 1];
        if (x1 <= x0)
            continue;
        const double mid = square((x0 + x1) / 2);
        // The line that gives the square on this stretch.
        const Line *active = &lines[0];
        for (const Line &line : lines)
            if (std::abs(line.at((x0 + x1) / 2) - mid) < std::abs(active->at((x0 + x1) / 2) - mid))
                active = &line;
        if (m_count > 0 && m_pieces[m_count - 1].slope == active->slope &&
            std::abs(m_pieces[m_count - 1].sq +
                     m_pieces[m_count - 1].slope * (x0 - m_pieces[m_count - 1].from) -
                     active->at(x0)) <= 1e-9 * std::max(1.0, active->at(x0)))
            continue;
        add(x0, active->at(x0), active->slope);
    }
    if (m_count == 0)
        add(0, square(0), 0);
    for (int k = 0; k < cutCount; ++k)
        m_peak = std::max(m_peak, speedAt(cuts[k]));
}

void RampMove::add(double from, double sq, double slope)
{
    if (m_count < int(std::size(m_pieces)))
        m_pieces[m_count++] = {from, std::max(sq, 0.0), slope};
}

double RampMove::speedAt(double position) const
{
    position = std::clamp(position, 0.0, m_steps);
    int k = 0;
    while (k + 1 < m_count && m_pieces[k + 1].from <= position)
        ++k;
    const Piece &piece = m_pieces[k];
    return std::sqrt(std::max(0.0, piece.sq + piece.slope * (position - piece.from)));
}

double RampMove::timeAt(double position) const
{
    position = std::clamp(position, 0.0, m_steps);
    double time = 0;
    for (int k = 0; k < m_count && m_pieces[k].from < position; ++k) {
        const Piece &piece = m_pieces[k];
        const double end = k + 1 < m_count ? std::min(m_pieces[k + 1].from, position) : position;
        const double v1 = std::sqrt(std::max(0.0, piece.sq));
        const double v2 = std::sqrt(std::max(0.0, piece.sq + piece.slope * (end - piece.from)));
        if (piece.slope != 0)
            time += 2 * (v2 - v1) / piece.slope;
        else if (v1 > 0)
            time += (end - piece.from) / v1;
    }
    return time;
}

} // namespace motion
