// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/LatencyTest.h"
#include "platform/OutputConfig.h"
#include "platform/UnitPauseGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using motion::LatencyStats;
using motion::LatencyTest;
using platform::OutputMode;

TEST(LatencyStats, PercentilesByNearestRankHistogramWithOverflowBin)
{
    LatencyStats stats;
    EXPECT_EQ(stats.percentileNs(99), 0);
    EXPECT_EQ(stats.maxNs(), 0);
    // 1 to 100 µs, shuffled, and one early wake-up that counts as on time.
    for (int i = 0; i < 100; ++i)
        stats.add(std::int64_t((i * 37) % 100 + 1) * 1000);
    stats.add(-5000);
    ASSERT_EQ(stats.count(), 101u);
    EXPECT_EQ(stats.percentileNs(0), 0);
    EXPECT_EQ(stats.percentileNs(50), 50'000);
    EXPECT_EQ(stats.percentileNs(99), 99'000);
    EXPECT_EQ(stats.percentileNs(100), 100'000);
    EXPECT_EQ(stats.maxNs(), 100'000);
    // Bins of 25 µs: the first holds 0 and 1 to 24, the last everything from 75 µs on.
    EXPECT_EQ(stats.histogram(4, 25'000), (std::vector<std::uint64_t>{25, 25, 25, 26}));
    stats.add(1'000'000);
    EXPECT_EQ(stats.histogram(4, 25'000).back(), 27u);
    EXPECT_EQ(stats.maxNs(), 1'000'000);
    EXPECT_EQ(stats.percentileNs(99), 100'000);
}

// A simulated clock whose sleeps wake late by a script of nanoseconds.
struct LateClock
{
    std::int64_t now = 1'000'000'000;
    std::vector<std::int64_t> late;
    std::size_t next = 0;
    std::function<void()> inWait;

    void sleepUntil(std::int64_t deadline)
    {
        const std::int64_t extra = next < late.size() ? late[next] : 0;
        ++next;
        now = std::max(now, deadline) + extra;
        if (inWait)
            inWait();
    }
};

// The panel's pauses on the simulated clock: the real grid, one unit a pause.
struct GridPauses
{
    explicit GridPauses(std::int64_t unit)
        : grid(
              unit, [this] { return clock.now; },
              [this](std::int64_t deadline) { clock.sleepUntil(deadline); })
        , test(
              unit, [this] { return clock.now; },
              [this] {
                  grid.pauseBegins();
                  grid.sleepUnit();
                  grid.pauseEnds();
              })
    {}
    LateClock clock;
    platform::UnitPauseGrid grid;
    LatencyTest test;
};

TEST(LatencyTest, MeasuresEachWakeUpAgainstThePausesGrid)
{
    GridPauses p(250'000);
    // Late by little; by more than a unit, which the grid makes up over the pauses after it,
    // each then ending nine tenths of a unit after it began; held beyond the 50 ms the grid makes
    // up, after which it starts again.
    p.clock.late = {0, 30'000, 0, 400'000, 0, 0, 60'000'000, 0, 12'000};
    std::vector<std::int64_t> progress;
    p.test.run(
        70'000'000, [&progress](std::int64_t at) { progress.push_back(at); }, 1'000'000);
    const std::vector<std::int64_t> &samples = p.test.stats().samples();
    ASSERT_GT(samples.size(), p.clock.late.size());
    // No unit that makes up for a late one counts as late, nor as early.
    std::vector<std::int64_t> expected = p.clock.late;
    expected.resize(samples.size(), 0);
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(p.test.stats().maxNs(), 60'000'000);
    EXPECT_FALSE(p.test.stopped());
    EXPECT_FALSE(p.test.running());
    ASSERT_GE(progress.size(), 5u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 70'000'000 + 250'000);
}

TEST(LatencyTest, RunsForItsDurationAndStopsFromAHandlerInsideAPause)
{
    GridPauses p(1'000'000);
    p.test.run(10'000'000);
    EXPECT_EQ(p.test.stats().count(), 10u);
    EXPECT_EQ(p.test.stats().maxNs(), 0);

    // "Ferma" clicked in the 4th pause: the run ends as that pause returns, and the figures are
    // those of the time run.
    p.clock.late = {0, 0, 5'000, 0};
    p.clock.next = 0;
    p.clock.inWait = [&p] {
        EXPECT_TRUE(p.test.running());
        if (p.clock.next == 4)
            p.test.stop();
    };
    p.test.run(10'000'000'000);
    EXPECT_TRUE(p.test.stopped());
    EXPECT_EQ(p.test.stats().samples(), (std::vector<std::int64_t>{0, 0, 5'000, 0}));
}

TEST(LatencyTest, FollowsAGridStillMakingUpForAPauseBeforeIt)
{
    GridPauses p(1'000'000);
    // A pause 20 ms before the test that woke 10 ms late: the grid still owes 10 ms, and its
    // first pauses of the test end early, which is no lateness.
    p.clock.late = {10'000'000};
    p.grid.pauseBegins();
    p.grid.sleepUnit();
    p.grid.pauseEnds();
    p.clock.now += 20'000'000;
    p.clock.late = {0, 0, 0, 7'000};
    p.clock.next = 0;
    p.test.run(4'000'000);
    const std::vector<std::int64_t> &samples = p.test.stats().samples();
    ASSERT_GE(samples.size(), 4u);
    EXPECT_EQ(samples[3], 7'000);
    EXPECT_EQ(p.test.stats().maxNs(), 7'000);
}

TEST(SafeStepRate, TheTimesOfAStepAndTheLatencyInWholeUnits)
{
    struct RateCase
    {
        int unitUs;
        OutputMode mode;
        std::int64_t latencyNs;
        double rate;
    };
    const RateCase rateCases[] = {
        // A phase pattern needs a whole unit, and the latency beyond it.
        {1000, OutputMode::Phases, 0, 1000},
        {1000, OutputMode::Phases, 1, 500},
        {1000, OutputMode::HalfSteps, 60'000, 500},
        {100, OutputMode::Phases, 90'000, 5000},
        {100, OutputMode::HalfSteps, 250'000, 2500},
        // STEP high, then STEP low or a reversal's DIR hold and set-up, and the latency.
        {1000, OutputMode::StepDir, 60'000, 1000},
        {100, OutputMode::StepDir, 85'000, 10000},
        {100, OutputMode::StepDir, 90'000, 5000},
        {100, OutputMode::StepDir, 190'000, 1e9 / 300'000},
    };
    for (const RateCase &c : rateCases) {
        platform::OutputConfig config;
        config.unitMicroseconds = c.unitUs;
        EXPECT_DOUBLE_EQ(motion::SafeStepRate(config, c.mode, c.latencyNs), c.rate)
            << c.unitUs << " us, latency " << c.latencyNs;
    }
    // A driver that needs long pulses.
    platform::OutputConfig slow;
    slow.unitMicroseconds = 100;
    slow.timing.stepHighNs = 150'000;
    slow.timing.stepLowNs = 150'000;
    EXPECT_DOUBLE_EQ(motion::SafeStepRate(slow, OutputMode::StepDir, 0), 1e9 / 300'000);
}

} // namespace
