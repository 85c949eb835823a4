// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Controls.h"

#include <gtest/gtest.h>

#include <stdexcept>

// A control has one handler for good: a second one would silently take over from the first.
TEST(Event, HandlerIsSetOnceOnly)
{
    motion::Event event;
    int first = 0;
    event.fire(); // none yet: nothing runs
    event.setHandler([&] { ++first; });
    EXPECT_THROW(event.setHandler([] {}), std::logic_error);
    event.fire();
    EXPECT_EQ(first, 1);
}
