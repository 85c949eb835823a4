#include "platform/PauseGrid.h"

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
    PauseGrid grid{[this] { return now; },
                   [this](std::int64_t deadline) {
                       const std::int64_t late = sleeps < lateness.size() ? lateness[sleeps] : 0;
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

TEST(PauseGrid, LatenessIsMadeUpOneUnitPerPauseAtMost)
{
    struct Case
    {
        int count;
        std::size_t lateSleep; // which sleep wakes late
        std::int64_t late;
        std::vector<std::int64_t> expected; // periods from the second write on, in units
    };
    const Case cases[] = {
        // Inside a pause: made up by the sleeps that follow in the same pause.
        {4, 4, 2 * Unit, {4, 4, 4, 4, 4}},
        // At the end of a pause: that phase is long, the next three each one unit short.
        {4, 11, 3 * Unit, {4, 7, 3, 3, 3, 4}},
        // One-unit pauses may then follow each other at once, but never before their time.
        {1, 3, 2 * Unit, {1, 1, 3, 0, 0, 1}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lateSleep);
        Clock c;
        c.lateness.assign(k.lateSleep + 1, 0);
        c.lateness[k.lateSleep] = k.late;
        const auto p = periods(c.run(int(k.expected.size()) + 2, k.count));
        std::vector<std::int64_t> rounded;
        for (std::size_t i = 1; i < p.size(); ++i)
            rounded.push_back((p[i] + Unit / 2) / Unit);
        EXPECT_EQ(rounded, k.expected);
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
