#include "platform/PauseGrid.h"

#include <cerrno>
#include <ctime>
#include <limits>
#include <sys/prctl.h>

namespace {

std::int64_t monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(std::int64_t deadline)
{
    timespec until{};
    until.tv_sec = deadline / 1'000'000'000;
    until.tv_nsec = deadline % 1'000'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

namespace platform {

PauseGrid::PauseGrid(std::function<std::int64_t()> now,
                     std::function<void(std::int64_t)> sleepUntil)
    : m_now(std::move(now))
    , m_sleepUntil(std::move(sleepUntil))
    , m_deadline(std::numeric_limits<std::int64_t>::min() / 2)
{}

PauseGrid::PauseGrid()
    : PauseGrid(monotonicNow, sleepUntil)
{
    // 0 would restore the default of 50 µs; 1 ns is the least the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void PauseGrid::sleepUnit()
{
    const std::int64_t now = m_now();
    std::int64_t next = m_deadline + UnitNs;
    if (next <= now)
        next = now + UnitNs;
    m_deadline = next;
    m_sleepUntil(next);
}

} // namespace platform
