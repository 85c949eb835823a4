// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnitPauseGrid.h"
#include "platform/PauseGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::UnitPauseGrid;

namespace {

constexpr std::int64_t Ms = 1'000'000;

// A grid on a scripted clock: each sleep ends at its deadline plus the lateness scripted for it,
// and a write takes writeNs (20 µs unless set).
template<typename Grid>
struct ScriptedClock
{
    std::int64_t now = 5 * Ms;
    std::vector<std::int64_t> lateness; // per sleep, in order; 0 when the list runs out
    std::size_t sleeps = 0;
    std::int64_t writeNs = 20'000;
    Grid grid;

    template<typename... Unit>
    explicit ScriptedClock(Unit... unit)
        : grid(
              unit..., [this] { return now; },
              [this](std::int64_t deadline) {
                  const std::int64_t late = sleeps < lateness.size() ? lateness[sleeps] : 0;
                  ++sleeps;
                  now = std::max(now, deadline) + late;
              })
    {}

    // `count` units of pause after each of `writes` writes; the times of the writes.
    std::vector<std::int64_t> run(int writes, int count)
    {
        std::vector<std::int64_t> at;
        for (int w = 0; w < writes; ++w) {
            at.push_back(now);
            now += writeNs;
            grid.pauseBegins();
            for (int i = 0; i < count; ++i)
                grid.sleepUnit();
            grid.pauseEnds();
        }
        return at;
    }
};

std::vector<std::int64_t> writePeriods(const std::vector<std::int64_t> &at)
{
    std::vector<std::int64_t> out;
    for (std::size_t i = 1; i < at.size(); ++i)
        out.push_back(at[i] - at[i - 1]);
    return out;
}

} // namespace

TEST(UnitPauseGrid, EveryUnitKeepsTheRules)
{
    struct Case
    {
        std::int64_t unitUs;
        int count;
        std::size_t lateSleep; // which sleep wakes late
        std::int64_t late;
        bool madeUp; // lateness up to 50 ms is made up, beyond it forgotten
    };
    const Case cases[] = {
        {250, 4, 4, 2 * Ms, true},    {250, 1, 3, 2 * Ms, true},     {250, 2, 9, 40 * Ms, true},
        {250, 2, 9, 60 * Ms, false},  {100, 1, 5, 40 * Ms, true},    {100, 1, 5, 60 * Ms, false},
        {200, 5, 12, 10 * Ms, true},  {200, 20, 39, 60 * Ms, false}, {1000, 2, 9, 40 * Ms, true},
        {1000, 2, 9, 60 * Ms, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.unitUs << " us, " << k.count << " units, " << k.late / Ms << " ms late");
        const std::int64_t unit = k.unitUs * 1000;
        ScriptedClock<UnitPauseGrid> c(unit);
        c.writeNs = 5000;
        ASSERT_EQ(c.grid.unitNs(), unit);
        c.lateness.assign(k.lateSleep + 1, 0);
        c.lateness[k.lateSleep] = k.late;
        // Enough phases to pay the lateness back, at a tenth of a phase per phase less the write.
        const std::int64_t nominal = k.count * unit;
        const int writes = int(std::max<std::int64_t>(400, 2 * k.late / (nominal / 10 - c.writeNs) +
                                                               std::int64_t(k.lateSleep)));
        const auto at = c.run(writes, k.count);
        const auto p = writePeriods(at);
        const std::size_t latePhase = k.lateSleep / std::size_t(k.count);
        std::size_t shortened = 0;
        for (std::size_t i = 1; i < p.size(); ++i) {
            ASSERT_GE(p[i] * 10, nominal * 9) << "phase " << i;
            if (p[i] < nominal)
                ++shortened;
            if (!k.madeUp && i > latePhase + 1) {
                ASSERT_EQ(p[i], nominal) << "phase " << i;
            }
        }
        // The mean is exact: the writes end up on the grid that the second write started.
        const std::int64_t onGrid = at[1] + std::int64_t(writes - 2) * nominal;
        if (k.madeUp) {
            EXPECT_EQ(at.back(), onGrid);
            EXPECT_GE(std::int64_t(shortened) * (nominal / 10), k.late - nominal);
        } else {
            EXPECT_EQ(shortened, 0u);
            EXPECT_GT(at.back() - onGrid, k.late - nominal);
        }
    }
}

TEST(UnitPauseGrid, OversleepingDoesNotAddUpAtAQuarterMillisecond)
{
    ScriptedClock<UnitPauseGrid> c(250'000);
    c.lateness.assign(400, 80'000); // every sleep ends 80 µs late, a third of a unit
    const auto p = writePeriods(c.run(100, 4));
    for (std::size_t i = 1; i < p.size(); ++i)
        EXPECT_EQ(p[i], 1 * Ms);
}

TEST(UnitPauseGrid, AWriteLongerThanATenthOfAPhaseSlowsThePhaseAndNeverHastensIt)
{
    // The shortest pause counts from its start, after the write: a phase of one unit of 100 µs
    // whose write takes 20 µs lasts 110 µs; from two units on the tenth covers the write again.
    for (const int count : {1, 2}) {
        ScriptedClock<UnitPauseGrid> c(100'000);
        const auto p = writePeriods(c.run(50, count));
        for (std::size_t i = 1; i < p.size(); ++i)
            EXPECT_EQ(p[i], count == 1 ? 110'000 : 200'000) << count;
    }
}

TEST(UnitPauseGrid, TheUnitChangesOnlyBetweenPausesAndStaysInItsRange)
{
    ScriptedClock<UnitPauseGrid> c(250'000);
    c.grid.pauseBegins();
    EXPECT_FALSE(c.grid.setUnitNs(500'000));
    EXPECT_EQ(c.grid.unitNs(), 250'000);
    c.grid.pauseEnds();
    EXPECT_TRUE(c.grid.setUnitNs(500'000));
    EXPECT_EQ(c.grid.unitNs(), 500'000);
    EXPECT_EQ(c.grid.shortestUnitNs(), 450'000);
    c.grid.setUnitNs(10);
    EXPECT_EQ(c.grid.unitNs(), UnitPauseGrid::SmallestUnitNs);
    c.grid.setUnitNs(5 * Ms);
    EXPECT_EQ(c.grid.unitNs(), UnitPauseGrid::LargestUnitNs);
}

namespace {

TEST(UnitPauseGrid, ARampsStepsKeepAbsoluteDeadlinesAndCatchUpByATenthAtMost)
{
    ScriptedClock<UnitPauseGrid> clock(200'000);
    // Steps of a ramp, no whole number of units: 3.1 ms, 2.7 ms, then 2 ms each.
    const std::vector<std::int64_t> spans = {3'100'000, 2'700'000, 2'000'000, 2'000'000,
                                             2'000'000, 2'000'000, 2'000'000, 2'000'000};
    // The second sleep wakes 500 µs late.
    clock.lateness = {0, 500'000};
    std::vector<std::int64_t> at;
    for (const std::int64_t span : spans) {
        at.push_back(clock.now);
        clock.now += clock.writeNs;
        clock.grid.sleepSpan(span);
    }
    at.push_back(clock.now);
    const auto periods = writePeriods(at);
    // The grid starts after the first write, as for units; from there each step ends on its
    // absolute deadline, whatever the writes took.
    EXPECT_EQ(periods[0], 3'100'000 + 20'000);
    EXPECT_EQ(periods[1], 2'700'000 + 500'000);
    // The debt is paid back by at most a tenth of the step, step by step, then the grid holds.
    std::int64_t paid = 0;
    for (std::size_t i = 2; i < periods.size(); ++i) {
        EXPECT_GE(periods[i], 2'000'000 - 200'000) << i;
        paid += 2'000'000 - periods[i];
    }
    EXPECT_EQ(paid, 500'000);
    EXPECT_EQ(at.back() - at.front(), 20'000 + 3'100'000 + 2'700'000 + 6 * 2'000'000);
}

} // namespace
