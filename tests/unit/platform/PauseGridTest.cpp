#include "platform/PauseGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::PauseGrid;

TEST(PauseGrid, KeepsItsDeadlines)
{
    std::int64_t now = 5'000'000;
    std::vector<std::int64_t> sleeps;
    PauseGrid grid([&] { return now; },
                   [&](std::int64_t deadline) {
                       sleeps.push_back(deadline);
                       now = deadline + 80'000; // every sleep ends 80 µs late
                   });
    for (int i = 0; i < 4; ++i) {
        grid.sleepUnit();
        now += 50'000; // the work between two sleeps
    }
    // Late wake-ups do not add up: the deadlines stay 1 ms apart.
    EXPECT_EQ(sleeps, (std::vector<std::int64_t>{6'000'000, 7'000'000, 8'000'000, 9'000'000}));

    now += 10'000'000; // a handler ran for 10 ms: the grid starts again from now
    grid.sleepUnit();
    EXPECT_EQ(sleeps.back(), 9'000'000 + 80'000 + 50'000 + 10'000'000 + 1'000'000);
}
