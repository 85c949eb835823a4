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

void PauseGrid::sleepUnit()
{
    const std::int64_t now = m_now();
    m_grid += UnitNs;
    if (now - m_grid > MaxCatchUpNs)
        m_grid = now + UnitNs;
    std::int64_t deadline = m_grid;
    if (m_depth > 0 && m_depth <= m_pauses.size()) {
        Pause &pause = m_pauses[m_depth - 1];
        deadline = std::max(deadline, pause.start + pause.slept * UnitNs);
        ++pause.slept;
    }
    m_deadline = deadline;
    m_sleepUntil(deadline);
}

} // namespace platform
