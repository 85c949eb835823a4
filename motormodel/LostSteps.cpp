// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/LostSteps.h"

#include <algorithm>
#include <cmath>

namespace motormodel {

namespace {

constexpr std::uint64_t RestWithoutPullIn = 500'000; // µs

} // namespace

void LostSteps::setLimits(std::optional<double> pullInStepsPerSecond,
                          std::optional<double> maxAccelerationStepsPerSecond2)
{
    // A limit of zero or less, or not a number, would stop every step: it is no limit.
    const auto usable = [](std::optional<double> limit) -> std::optional<double> {
        if (limit && std::isfinite(*limit) && *limit > 0)
            return limit;
        return std::nullopt;
    };
    m_pullIn = usable(pullInStepsPerSecond);
    m_maxAcceleration = usable(maxAccelerationStepsPerSecond2);
    restart();
}

void LostSteps::restart()
{
    const std::optional<double> pullIn = m_pullIn;
    const std::optional<double> maxAcceleration = m_maxAcceleration;
    *this = LostSteps();
    m_pullIn = pullIn;
    m_maxAcceleration = maxAcceleration;
}

void LostSteps::resetCount()
{
    m_lost = 0;
    m_reason = {};
}

std::uint64_t LostSteps::restInterval() const
{
    // Long enough for the rotor to slow to the pull-in rate at the limit, and then two periods
    // of that rate: it stood still. (After one period alone, a ramp passing the pull-in rate
    // would look like a start at once above it.)
    const double pullIn = m_pullIn.value_or(0);
    double slowing = 0;
    if (m_maxAcceleration && std::abs(m_speed) > pullIn)
        slowing = (std::abs(m_speed) - pullIn) / *m_maxAcceleration;
    const double period = m_pullIn ? 2.0 / pullIn : double(RestWithoutPullIn) / 1e6;
    return std::uint64_t(std::ceil((period + slowing) * 1e6));
}

void LostSteps::lose(Reason reason)
{
    m_reason = reason;
    m_stalled = true;
    m_straining = false;
    m_speed = 0;
    m_lag = 0;
}

bool LostSteps::step(std::uint64_t microseconds, int direction)
{
    const int d = direction < 0 ? -1 : 1;
    const std::uint64_t interval = microseconds - std::min(microseconds, m_last);
    const bool rest = !m_started || m_released || interval >= restInterval();
    m_started = true;
    m_released = false;
    m_last = microseconds;
    if (!limited())
        return true;

    if (rest) {
        m_stalled = false;
        m_afterRest = true;
        m_speed = 0;
        m_lag = 0;
        m_interval = 0;
        m_straining = false;
        return true;
    }
    const auto loseThis = [&] {
        ++m_lost;
        m_behind += d;
        return false;
    };
    // The stamps are whole microseconds: an interval is known to within one, and taken at its
    // longest, so that a rate is never judged faster than the stamps prove.
    const double seconds = double(interval + 1) / 1e6;
    const double rate = 1.0 / seconds;
    if (m_stalled) {
        // A field slowed to the pull-in rate catches the standing rotor, as a start would.
        if (!m_pullIn || rate > *m_pullIn)
            return loseThis();
        m_stalled = false;
        m_afterRest = false;
        m_speed = d * rate;
        m_lag = 0;
        m_interval = seconds;
        return true;
    }
    if (m_afterRest) {
        m_afterRest = false;
        if (m_pullIn) {
            if (rate > *m_pullIn) {
                lose({Cause::PullIn, rate, *m_pullIn});
                return loseThis();
            }
            m_speed = d * rate;
            m_lag = 0;
            m_interval = seconds;
            return true;
        }
    }
    if (!m_maxAcceleration) {
        m_speed = d * rate;
        m_lag = 0;
        return true;
    }
    // The rotor's speed over this interval: the step's rate, and what closes its lag no faster
    // than it could then brake to the field's speed, as far as the limit lets its speed change
    // since the middle of the interval before.
    const double limit = *m_maxAcceleration;
    const double since = m_interval > 0 ? (m_interval + seconds) / 2.0 : seconds / 2.0;
    m_interval = seconds;
    const double closing =
        std::min(std::sqrt(2.0 * limit * std::abs(m_lag)), std::abs(m_lag) / seconds);
    const double wanted = d * rate + (m_lag < 0 ? -closing : closing);
    // Within the pull-in rate the rotor may stop and start again at once: from there it reaches
    // any speed within that rate at once.
    double from = m_speed;
    if (m_pullIn && std::abs(from) <= *m_pullIn)
        from = std::clamp(wanted, -*m_pullIn, *m_pullIn);
    const double change = std::clamp(wanted - from, -limit * since, limit * since);
    const bool straining = change != wanted - from;
    if (straining && !m_straining) {
        m_strainFrom = microseconds - interval;
        m_strainSpeed = m_speed;
        m_strainLag = m_lag;
        m_strainSteps = 0;
    }
    m_strainSteps += d;
    m_straining = straining;
    m_speed = from + change;
    m_lag += d - m_speed * seconds;
    if (std::abs(m_lag) >= 1.0) {
        // What the steps asked for: the constant acceleration that, from the rotor's speed and
        // lag when it began to fall behind, would have kept it with the field over the time
        // since. The rotor changed its speed at the limit all that time and still fell a step
        // behind (or ahead), so this lies beyond the limit.
        const double span = double(microseconds - m_strainFrom + 1) / 1e6;
        const double asked = 2.0 *
                             std::abs(double(m_strainSteps) + m_strainLag - m_strainSpeed * span) /
                             (span * span);
        lose({Cause::Acceleration, std::max(asked, std::nextafter(limit, HUGE_VAL)), limit});
        return loseThis();
    }
    return true;
}

} // namespace motormodel
