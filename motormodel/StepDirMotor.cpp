// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/StepDirMotor.h"

#include <algorithm>
#include <utility>

namespace motormodel {

namespace {

// Two stamps d whole microseconds apart lie less than d + 1 µs apart: only an interval shorter
// than its minimum by a microsecond or more is surely short.
platform::OutputConfig provable(platform::OutputConfig config)
{
    platform::StepDirTiming &t = config.timing;
    for (std::int64_t *ns : {&t.stepHighNs, &t.stepLowNs, &t.dirSetupNs, &t.dirHoldNs, &t.wakeNs})
        *ns = std::max<std::int64_t>(*ns - 999, 0);
    return config;
}

} // namespace

StepDirMotor::StepDirMotor(const platform::OutputConfig &config)
    : m_driver(provable(config))
{}

void StepDirMotor::apply(std::uint8_t data, std::uint64_t microseconds)
{
    const std::uint64_t steps = m_driver.steps();
    const std::uint64_t early = earlyEdges();
    m_driver.apply(data, std::int64_t(microseconds) * 1000);
    if (earlyEdges() != early)
        m_lastEarly = microseconds;
    if (!m_driver.enabled())
        m_released = true;
    if (m_driver.steps() == steps)
        return;
    const bool fromRest = std::exchange(m_released, false);
    if (m_stepped && !fromRest)
        m_period = microseconds - std::min(microseconds, m_lastStep);
    m_stepped = true;
    m_lastStep = microseconds;
    if (fromRest)
        return;
    m_recent[m_recentCount % RecentCount] = microseconds;
    ++m_recentCount;
}

bool StepDirMotor::standing(std::uint64_t now) const
{
    constexpr std::uint64_t Least = 500'000;
    constexpr std::uint64_t Most = 5'000'000;
    const std::uint64_t quiet = std::clamp(2 * m_period, Least, Most);
    return !m_stepped || now - std::min(now, m_lastStep) >= quiet;
}

double StepDirMotor::stepRate(std::uint64_t now) const
{
    if (standing(now) || m_recentCount == 0)
        return 0;
    // The steps of the last second: the rate is the steps after the oldest over the time since it.
    const std::size_t held = std::min(m_recentCount, RecentCount);
    const std::uint64_t newest = m_recent[(m_recentCount - 1) % RecentCount];
    std::uint64_t oldest = newest;
    std::size_t used = 0;
    for (std::size_t i = 0; i < held; ++i) {
        const std::uint64_t time = m_recent[(m_recentCount - 1 - i) % RecentCount];
        if (now - std::min(now, time) > 1'000'000)
            break;
        oldest = time;
        ++used;
    }
    if (used < 2 || newest <= oldest)
        return 0;
    return double(used - 1) / (double(newest - oldest) / 1e6);
}

} // namespace motormodel
