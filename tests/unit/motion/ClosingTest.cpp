// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// How a run is started at 0 with the phases 01 02 04 08 and ON ticked.
struct Start
{
    const char *name;
    std::function<void(sim::SimPanel &)> begin;
    // Until then nothing runs, and a close takes effect at once.
    std::int64_t idleThrough = -1;
};

void phases(sim::SimPanel &p, const char *delay)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit7.setText(delay);
    p.loop.tick(p.CheckBox1);
}

void sequenceAvvia(sim::SimPanel &p)
{
    p.loop.at(0, [&p] {
        p.BitBtn7.setEnabled(true);
        p.loop.click(p.BitBtn7);
    });
}

const Start starts[] = {
    {"Avvia", [](sim::SimPanel &p) { p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); }); }},
    {"Avvia twice, nested",
     [](sim::SimPanel &p) {
         p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
         p.loop.at(13, [&p] { p.loop.click(p.BitBtn1); });
     }},
    // The run is started inside the sequence timer's tick, and the blinking timer ticks inside
    // its pauses.
    {"a START line",
     [](sim::SimPanel &p) {
         p.Memo1.setText("STOP 5\r\nSTART 100000 10\r\n");
         sequenceAvvia(p);
     },
     5},
};

} // namespace

// A close that comes at any moment of a run, inside any handler, is kept, and takes effect as
// soon as "&STOP" has ended the runs.
TEST(Closing, ACloseAtAnyMomentOfARunEndsTheProgramAtTheStop)
{
    for (const Start &start : starts) {
        for (std::uint64_t closeAt = 0; closeAt <= 1100; closeAt += closeAt < 100 ? 1 : 97) {
            SCOPED_TRACE(testing::Message() << start.name << ", close at " << closeAt);
            sim::SimPanel p;
            phases(p, "10");
            start.begin(p);
            p.loop.at(closeAt, [&p] { p.loop.closeWindow(); });
            const std::uint64_t stopAt = closeAt + 17;
            p.loop.at(stopAt, [&p] { p.loop.click(p.BitBtn3); });
            p.loop.runUntil(stopAt + 1000);
            EXPECT_TRUE(p.loop.closed);
            EXPECT_EQ(p.loop.closedAt,
                      std::int64_t(closeAt) <= start.idleThrough ? closeAt : stopAt);
        }
    }
}

// With the longest delay a field holds, "&STOP" writes 0 and, once a close is pending, the run's
// pause ends at once; without a close the pause runs out as before.
TEST(Closing, QuittingDuringThe2147483647PauseAfterStop)
{
    for (const bool fromSequence : {false, true}) {
        SCOPED_TRACE(fromSequence ? "START 1 2147483647" : "typed");
        sim::SimPanel p;
        phases(p, "2147483647");
        if (fromSequence) {
            p.Memo1.setText("START 1 2147483647\r\n");
            sequenceAvvia(p);
        } else {
            p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
        }
        p.loop.at(50, [&p] { p.loop.click(p.BitBtn3); });
        p.loop.at(60, [&p] { p.loop.closeWindow(); });
        p.loop.runUntil(61);
        EXPECT_TRUE(p.loop.closed);
        EXPECT_EQ(p.loop.closedAt, 60u);
        EXPECT_EQ(p.writes().at(1), (std::pair<std::uint64_t, std::uint32_t>{50, 0}));
    }

    sim::SimPanel p;
    phases(p, "2147483647");
    p.loop.timeLimit = 10'000;
    p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
    p.loop.at(50, [&p] { p.loop.click(p.BitBtn3); });
    EXPECT_THROW(p.loop.runUntil(5000), sim::SimTimeLimitExceeded);
    EXPECT_FALSE(p.loop.closed);
}

// Once a close is pending, a step run ends at its next pause, whatever ON says and whatever is
// left of N; the remaining steps never go out as a burst. A continuous run nested in the step's
// pause goes on until ON is unticked, as it always does.
TEST(Closing, AStepRunEndsAtItsNextPauseOnceACloseIsPending)
{
    struct Case
    {
        const char *name;
        const char *delay;
        const char *steps;
        bool on;
        bool runInside;
        std::uint64_t closeAt;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
        const char *shown;
        std::uint64_t closedAt;
    };
    const Case cases[] = {
        {"inside the first pause", "1000", "200000", false, false, 500, {{0, 2}}, "1", 500},
        {"inside the third pause",
         "1000",
         "200000",
         false,
         false,
         2500,
         {{0, 2}, {1000, 4}, {2000, 8}},
         "3",
         2500},
        {"ON ticked", "1000", "200000", true, false, 1500, {{0, 2}, {1000, 4}}, "2", 1500},
        {"N of two thousand million", "1000", "2000000000", false, false, 1, {{0, 2}}, "1", 1},
        // The run is kept responsive every 20 ms of its steps, and the close comes then.
        {"no delay", "0", "2000000000", false, false, 0, {}, nullptr, 0},
        // "&Avvia" inside the first step's pause; the close, then "&STOP" at 275.
        {"a continuous run inside the pause",
         "1000",
         "200000",
         true,
         true,
         100,
         {{0, 2}, {50, 1}, {100, 2}, {150, 4}, {200, 8}, {250, 1}, {275, 0}, {275, 2}},
         "1",
         275},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPanel p;
        p.Edit1.setText("01");
        p.Edit2.setText("02");
        p.Edit3.setText("04");
        p.Edit4.setText("08");
        p.Edit5.setText(c.delay);
        p.Edit7.setText("50");
        p.Edit8.setText(c.steps);
        if (c.on)
            p.loop.tick(p.CheckBox1);
        p.loop.at(0, [&p] { p.loop.click(p.Button3); });
        if (c.runInside) {
            p.loop.at(50, [&p] { p.loop.click(p.BitBtn1); });
            p.loop.at(275, [&p] { p.loop.click(p.BitBtn3); });
        }
        p.loop.at(c.closeAt, [&p] { p.loop.closeWindow(); });
        p.loop.runUntil(c.closeAt + 5000);
        EXPECT_TRUE(p.loop.closed);
        EXPECT_THAT(p.loop.errors, testing::IsEmpty());
        if (!c.shown) {
            // Steps without a pause until the first delivery of messages, then none.
            const auto writes = p.writes();
            ASSERT_FALSE(writes.empty());
            EXPECT_LT(writes.size(), 100'000u);
            EXPECT_EQ(p.Edit9.text(), std::to_string(writes.size() % 4));
            continue;
        }
        EXPECT_EQ(p.writes(), c.writes);
        EXPECT_EQ(p.Edit9.text(), c.shown);
        EXPECT_EQ(p.loop.closedAt, c.closedAt);
    }
}
