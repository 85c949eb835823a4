// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PauseGrid.h"
#include "platform/UnitPauseGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::PauseGrid;

namespace {

constexpr std::int64_t Unit = PauseGrid::UnitNs;

// A grid on a scripted clock: each sleep ends at its deadline plus the lateness that the test
// scripts for it, and a write takes 20 µs.
struct Clock
{
    std::int64_t now = 5 * Unit;
    std::vector<std::int64_t> lateness; // per sleep, in order; 0 when the list runs out
    std::size_t sleeps = 0;
    platform::UnitPauseGrid grid{Unit, [this] { return now; },
                                 [this](std::int64_t deadline) {
                                     const std::int64_t late =
                                         sleeps < lateness.size() ? lateness[sleeps] : 0;
                                     ++sleeps;
                                     now = std::max(now, deadline) + late;
                                 }};

    // count units of pause after each of `writes` writes; the times of the writes.
    std::vector<std::int64_t> run(int writes, int count)
    {
        std::vector<std::int64_t> at;
        for (int w = 0; w < writes; ++w) {
            at.push_back(now);
            now += 20'000;
            grid.pauseBegins();
            for (int i = 0; i < count; ++i)
                grid.sleepUnit();
            grid.pauseEnds();
        }
        return at;
    }
};

std::vector<std::int64_t> periods(const std::vector<std::int64_t> &at)
{
    std::vector<std::int64_t> out;
    for (std::size_t i = 1; i < at.size(); ++i)
        out.push_back(at[i] - at[i - 1]);
    return out;
}

} // namespace

TEST(PauseGrid, OversleepingDoesNotAddUp)
{
    Clock c;
    c.lateness.assign(400, 80'000); // every sleep ends 80 µs late
    const auto at = c.run(100, 4);
    // After the first period, which starts the grid, every write comes 4 units after the last.
    const auto p = periods(at);
    for (std::size_t i = 1; i < p.size(); ++i)
        EXPECT_EQ(p[i], 4 * Unit);
}

TEST(PauseGrid, LatenessIsPaidBackByATenthOfAPhasePerPhaseAndHoldsAreForgotten)
{
    struct Case
    {
        int count;
        std::size_t lateSleep; // which sleep wakes late
        std::int64_t late;
        bool madeUp;
    };
    const Case cases[] = {
        {4, 4, 2 * Unit, true},  // inside a pause
        {4, 11, 3 * Unit, true}, // at the end of a pause
        {1, 3, 2 * Unit, true},  // one-unit pauses
        {2, 9, 40 * Unit, true}, // a hiccup at top speed, paid over some 200 phases
        {20, 39, 40 * Unit, true},    {2, 9, 60 * Unit, false}, // the loop was held: forgotten
        {100, 199, 60 * Unit, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << " units, " << k.late / Unit << " ms late");
        Clock c;
        c.lateness.assign(k.lateSleep + 1, 0);
        c.lateness[k.lateSleep] = k.late;
        const int writes = 400;
        const auto at = c.run(writes, k.count);
        const auto p = periods(at);
        const std::int64_t nominal = k.count * Unit;
        const std::size_t latePhase = k.lateSleep / std::size_t(k.count);
        std::size_t shortened = 0;
        for (std::size_t i = 1; i < p.size(); ++i) {
            EXPECT_GE(p[i] * 10, nominal * 9) << "phase " << i;
            if (p[i] < nominal)
                ++shortened;
            if (!k.madeUp && i > latePhase + 1) {
                EXPECT_EQ(p[i], nominal) << "phase " << i;
            }
        }
        // Made up: the writes are back on the grid that the second write started.
        const std::int64_t onGrid = at[1] + std::int64_t(writes - 2) * nominal;
        if (k.madeUp) {
            EXPECT_EQ(at.back(), onGrid);
            // Never more than a tenth of a phase per phase (the write's own time aside).
            EXPECT_GE(std::int64_t(shortened) * (nominal / 10), k.late - nominal);
        } else {
            // The phase after the hold starts the grid again from its write.
            EXPECT_EQ(shortened, 0u);
            EXPECT_GT(at.back() - onGrid, k.late - nominal);
        }
    }
}

TEST(PauseGrid, LongHoldIsNotMadeUpAndTheRestOfThePauseTakesItsTime)
{
    Clock c;
    c.run(3, 4);
    // A handler held the loop for 2 s inside the 2nd unit of a pause.
    c.grid.pauseBegins();
    c.grid.sleepUnit();
    c.now += 2000 * Unit;
    const std::int64_t back = c.now;
    c.grid.sleepUnit();
    c.grid.sleepUnit();
    c.grid.pauseEnds();
    EXPECT_EQ(c.now, back + 2 * Unit);
    // The grid runs on from there: the next pause is whole.
    const auto at = c.run(3, 4);
    EXPECT_EQ(periods(at), (std::vector<std::int64_t>{4 * Unit, 4 * Unit}));
}

TEST(PauseGrid, RunNestedInsideAPauseLeavesTheOuterPauseItsRemainingUnits)
{
    Clock c;
    c.run(2, 4);
    c.grid.pauseBegins(); // the outer run's pause
    c.grid.sleepUnit();
    c.run(50, 10); // a nested run, on time
    const std::int64_t back = c.now;
    for (int i = 0; i < 3; ++i)
        c.grid.sleepUnit();
    c.grid.pauseEnds();
    EXPECT_EQ(c.now, back + 3 * Unit);
}

TEST(PauseGrid, APausePlannedWholeEndsWhereItsUnitsWouldAndAnInterruptionKeepsTheRest)
{
    // Behind the grid by 10 ms: a pause of 10 units then ends 9 units after its start.
    for (const bool whole : {true, false}) {
        Clock c;
        c.run(3, 4);
        c.now += 10 * Unit;
        const std::int64_t start = c.now;
        c.grid.pauseBegins();
        if (whole) {
            c.now = c.grid.plan(c.now, 10);
            c.grid.commit(10);
        } else {
            for (int i = 0; i < 10; ++i)
                c.grid.sleepUnit();
        }
        c.grid.pauseEnds();
        EXPECT_EQ(c.now, start + 9 * Unit);
        EXPECT_EQ(c.grid.deadline(), c.now);
    }

    // A message in the 4th unit: four units count as slept; a short handler leaves the end where
    // it was, a hold of 2 s leaves the six units still to come.
    for (const std::int64_t held : {Unit / 5, 2000 * Unit}) {
        Clock c;
        c.run(3, 4);
        const std::int64_t start = c.now;
        c.grid.pauseBegins();
        const std::int64_t end = c.grid.plan(c.now, 10);
        EXPECT_EQ(end, start + 10 * Unit);
        const std::int64_t arrives = start + 3 * Unit + Unit / 2;
        EXPECT_EQ(c.grid.unitsBegunBy(arrives, 10), 4);
        c.grid.commit(4);
        c.now = arrives + held;
        const std::int64_t rest = c.grid.plan(c.now, 6);
        c.grid.pauseEnds();
        EXPECT_EQ(rest, held < Unit ? end : c.now + 6 * Unit);
    }
}
