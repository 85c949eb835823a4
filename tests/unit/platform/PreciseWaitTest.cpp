// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PreciseWait.h"
#include "platform/PauseGrid.h"

#include <gtest/gtest.h>

// On the real clock: the wait for a pulse never ends early, however short or long.
TEST(PreciseWait, NeverEndsBeforeItsDeadline)
{
    for (const std::int64_t ahead : {-1000, 0, 200, 1000, 5000, 150'000, 400'000, 2'000'000}) {
        const std::int64_t deadline = platform::monotonicNs() + ahead;
        platform::waitUntilPreciseNs(deadline);
        EXPECT_GE(platform::monotonicNs(), deadline) << ahead;
    }
}
