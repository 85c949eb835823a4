// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PreciseWait.h"
#include "platform/PauseGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <vector>

namespace {

std::int64_t median(std::vector<std::int64_t> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::int64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// On the real clock: the wait for a pulse never ends early, however short or long.
TEST(PreciseWait, NeverEndsBeforeItsDeadline)
{
    for (const std::int64_t ahead : {-1000, 0, 200, 1000, 5000, 150'000, 400'000, 2'000'000}) {
        const std::int64_t deadline = platform::monotonicNs() + ahead;
        platform::waitUntilPreciseNs(deadline);
        EXPECT_GE(platform::monotonicNs(), deadline) << ahead;
    }
}

// On the real clock, side by side with a plain sleep to the same kind of deadline, taking turns:
// the wait ends well before a plain sleep wakes (tens of nanoseconds against tens of microseconds
// on an idle machine). The bound is relative and generous, as a loaded machine makes both late: the
// median lateness at most half the plain sleep's, or a tenth of a millisecond less where both wake
// so late that only the spin's head start is left; or, where the spin itself was cut short by
// other work most of the time, the least lateness at most a tenth of the plain sleep's least (a
// plain sleep's least varies more, with the timer's slack).
TEST(PreciseWait, EndsWellBeforeAPlainSleepWouldWake)
{
    constexpr int Rounds = 41;
    constexpr std::int64_t Ahead = 1'000'000;
    std::vector<std::int64_t> precise, plain;
    for (int round = 0; round < Rounds; ++round) {
        for (const bool spin : {round % 2 == 0, round % 2 != 0}) {
            const std::int64_t deadline = platform::monotonicNs() + Ahead;
            if (spin)
                platform::waitUntilPreciseNs(deadline);
            else
                platform::sleepUntilNs(deadline);
            (spin ? precise : plain).push_back(platform::monotonicNs() - deadline);
        }
    }
    const std::int64_t preciseMedian = median(precise), plainMedian = median(plain);
    const std::int64_t preciseLeast = *std::min_element(precise.begin(), precise.end());
    const std::int64_t plainLeast = *std::min_element(plain.begin(), plain.end());
    std::cout << "lateness, median and least: precise wait " << preciseMedian << " and "
              << preciseLeast << " ns, plain sleep " << plainMedian << " and " << plainLeast
              << " ns\n";
    EXPECT_TRUE(preciseMedian * 2 <= plainMedian || preciseMedian + 100'000 <= plainMedian ||
                preciseLeast * 10 <= plainLeast)
        << "precise wait " << preciseMedian << " ns late (least " << preciseLeast
        << " ns), plain sleep " << plainMedian << " ns (least " << plainLeast << " ns)";
}

// It sleeps while the deadline is far and spins only its last part: a wait of 5 ms takes the
// processor for a fraction of it (the spin's 0.2 ms, and a little), never for the whole.
TEST(PreciseWait, SleepsWhileTheDeadlineIsFar)
{
    for (int round = 0; round < 3; ++round) {
        const std::int64_t cpuBefore = threadCpuNs();
        platform::waitUntilPreciseNs(platform::monotonicNs() + 5'000'000);
        EXPECT_LT(threadCpuNs() - cpuBefore, 2'000'000);
    }
}
