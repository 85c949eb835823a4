// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PauseGrid.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <sys/prctl.h>

namespace platform {

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntilNs(std::int64_t deadline)
{
    timespec until{};
    until.tv_sec = deadline / 1'000'000'000;
    until.tv_nsec = deadline % 1'000'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

PauseGrid::PauseGrid(std::function<std::int64_t()> now,
                     std::function<void(std::int64_t)> sleepUntil)
    : m_now(std::move(now))
    , m_sleepUntil(std::move(sleepUntil))
    , m_grid(std::numeric_limits<std::int64_t>::min() / 2)
{}

PauseGrid::PauseGrid()
    : PauseGrid(monotonicNs, sleepUntilNs)
{
    // 0 would restore the default of 50 µs; 1 ns is the least the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void PauseGrid::pauseBegins()
{
    if (m_depth < m_pauses.size())
        m_pauses[m_depth] = {m_now(), 0};
    ++m_depth;
}

void PauseGrid::pauseEnds()
{
    if (m_depth > 0)
        --m_depth;
}

PauseGrid::Pause *PauseGrid::current()
{
    return m_depth > 0 && m_depth <= m_pauses.size() ? &m_pauses[m_depth - 1] : nullptr;
}

const PauseGrid::Pause *PauseGrid::current() const
{
    return m_depth > 0 && m_depth <= m_pauses.size() ? &m_pauses[m_depth - 1] : nullptr;
}

void PauseGrid::sleepUnit()
{
    const std::int64_t deadline = plan(m_now(), 1);
    commit(1);
    m_sleepUntil(deadline);
}

std::int64_t PauseGrid::plan(std::int64_t now, std::int64_t units)
{
    m_planGrid = m_grid;
    if (now - (m_planGrid + UnitNs) > MaxCatchUpNs)
        m_planGrid = now;
    return unitEnd(std::max<std::int64_t>(units, 1));
}

std::int64_t PauseGrid::unitEnd(std::int64_t k) const
{
    std::int64_t end = m_planGrid + k * UnitNs;
    if (const Pause *pause = current())
        end = std::max(end, pause->start + (pause->slept + k) * ShortestUnitNs);
    return end;
}

std::int64_t PauseGrid::unitsBegunBy(std::int64_t at, std::int64_t units) const
{
    // The first unit whose end is not before `at`: the grid's, or the shortest pause's.
    const auto ceilDiv = [](std::int64_t a, std::int64_t b) {
        return a <= 0 ? 0 : (a + b - 1) / b;
    };
    std::int64_t k = ceilDiv(at - m_planGrid, UnitNs);
    if (const Pause *pause = current())
        k = std::min(k, ceilDiv(at - pause->start, ShortestUnitNs) - pause->slept);
    return std::clamp<std::int64_t>(k, 1, std::max<std::int64_t>(units, 1));
}

void PauseGrid::commit(std::int64_t units)
{
    if (units <= 0)
        return;
    m_deadline = unitEnd(units);
    m_grid = m_planGrid + units * UnitNs;
    if (Pause *pause = current())
        pause->slept += units;
    m_planGrid = m_grid;
}

} // namespace platform
