// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PauseGrid.h"

#include <cerrno>
#include <ctime>

namespace platform {

// Reads and sleeps on the monotonic clock, so setting the wall clock moves no deadline, and a
// sleep that a signal ends resumes towards the same absolute time.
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

} // namespace platform
