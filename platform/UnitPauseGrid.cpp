// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnitPauseGrid.h"

#include <algorithm>
#include <limits>
#include <sys/prctl.h>

namespace platform {

namespace {

// Turns pauses into absolute deadlines, each the later of two limits: a running grid, which lets
// lost time be made up, and a floor counted from the pause's start, which bounds how fast.
// Planning units sets a provisional start that unitsBegunBy and commit read, so plan comes before
// them. The grid itself moves only when units are booked, or at once for a span.
std::int64_t clampUnit(std::int64_t unitNs)
{
    return std::clamp(unitNs, UnitPauseGrid::SmallestUnitNs, UnitPauseGrid::LargestUnitNs);
}

} // namespace

// The grid starts far in the past, so the first plan begins from now; half the minimum leaves room
// for the subtraction there.
UnitPauseGrid::UnitPauseGrid(std::int64_t unitNs, std::function<std::int64_t()> now,
                             std::function<void(std::int64_t)> sleepUntil)
    : m_unitNs(clampUnit(unitNs))
    , m_now(std::move(now))
    , m_sleepUntil(std::move(sleepUntil))
    , m_grid(std::numeric_limits<std::int64_t>::min() / 2)
{}

UnitPauseGrid::UnitPauseGrid(std::int64_t unitNs)
    : UnitPauseGrid(unitNs, monotonicNs, sleepUntilNs)
{
    // 0 would restore the default of 50 µs; 1 ns is the least the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool UnitPauseGrid::setUnitNs(std::int64_t unitNs)
{
    if (m_depth > 0)
        return false;
    m_unitNs = clampUnit(unitNs);
    return true;
}

void UnitPauseGrid::pauseBegins()
{
    // Past 128 levels only the depth is counted, so that each end still matches its begin.
    if (m_depth < m_pauses.size())
        m_pauses[m_depth] = {m_now(), 0};
    ++m_depth;
}

void UnitPauseGrid::pauseEnds()
{
    if (m_depth > 0)
        --m_depth;
}

UnitPauseGrid::Pause *UnitPauseGrid::current()
{
    return m_depth > 0 && m_depth <= m_pauses.size() ? &m_pauses[m_depth - 1] : nullptr;
}

const UnitPauseGrid::Pause *UnitPauseGrid::current() const
{
    return m_depth > 0 && m_depth <= m_pauses.size() ? &m_pauses[m_depth - 1] : nullptr;
}

void UnitPauseGrid::sleepUnit()
{
    const std::int64_t deadline = plan(m_now(), 1);
    commit(1);
    m_sleepUntil(deadline);
}

std::int64_t UnitPauseGrid::plan(std::int64_t now, std::int64_t units)
{
    m_planGrid = m_grid;
    if (now - (m_planGrid + m_unitNs) > MaxCatchUpNs)
        m_planGrid = now;
    return unitEnd(std::max<std::int64_t>(units, 1));
}

std::int64_t UnitPauseGrid::unitEnd(std::int64_t k) const
{
    std::int64_t end = m_planGrid + k * m_unitNs;
    // With 1 ms units, a grid at 8 ms and a pause begun at 10 ms, the first unit ends at 10.9 ms,
    // not at 9 ms.
    if (const Pause *pause = current())
        end = std::max(end, pause->start + (pause->slept + k) * shortestUnitNs());
    return end;
}

std::int64_t UnitPauseGrid::unitsBegunBy(std::int64_t at, std::int64_t units) const
{
    // The first unit whose end is not before `at`: the grid's, or the shortest pause's.
    const auto ceilDiv = [](std::int64_t a, std::int64_t b) {
        return a <= 0 ? 0 : (a + b - 1) / b;
    };
    std::int64_t k = ceilDiv(at - m_planGrid, m_unitNs);
    // A unit ends at the later of its two limits, so the first one to reach `at` is the smaller of
    // the two counts.
    if (const Pause *pause = current())
        k = std::min(k, ceilDiv(at - pause->start, shortestUnitNs()) - pause->slept);
    return std::clamp<std::int64_t>(k, 1, std::max<std::int64_t>(units, 1));
}

std::int64_t UnitPauseGrid::planSpan(std::int64_t now, std::int64_t ns)
{
    ns = std::max<std::int64_t>(ns, 0);
    std::int64_t base = m_grid;
    if (now - (base + ns) > MaxCatchUpNs)
        base = now;
    m_grid = base + ns;
    m_planGrid = m_grid;
    // For a 10 ms span with the grid 4 ms behind, the grid says now + 6 ms and the floor now + 9
    // ms; waiting for the floor cuts the debt to 3 ms.
    m_deadline = std::max(m_grid, now + ns - ns / 10);
    return m_deadline;
}

void UnitPauseGrid::sleepSpan(std::int64_t ns)
{
    m_sleepUntil(planSpan(m_now(), ns));
}

void UnitPauseGrid::commit(std::int64_t units)
{
    if (units <= 0)
        return;
    // Comes before the updates below, since unitEnd reads both the slept count and m_planGrid.
    m_deadline = unitEnd(units);
    m_grid = m_planGrid + units * m_unitNs;
    if (Pause *pause = current())
        pause->slept += units;
    m_planGrid = m_grid;
}

} // namespace platform
