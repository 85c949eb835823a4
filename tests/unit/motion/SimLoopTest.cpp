// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Convert.h"
#include "port/tavrenio.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

namespace {

// A routine in the manner of a motion loop: a write, a pause, a write.
void writePauseWrite(sim::SimPanel &p, std::uint32_t first, int pause, std::uint32_t second)
{
    // The write names no panel: it reaches the simulated port through tavrenio, and p.writes()
    // gives it back paired with the simulated time. The pause between the writes delivers messages
    // as it waits, so other handlers can run between the two.
    tavrenio::PortWriteX(888, 0, std::int32_t(first));
    p.motor.Pause(pause);
    tavrenio::PortWriteX(888, 0, std::int32_t(second));
}

} // namespace

// The routine starts at 10 and pauses for 100, so its second write is due at 110. The click at 50
// writes its 0 from inside that pause and takes no simulated time, so the 110 does not move.
TEST(SimLoop, AzzeraPressedInsideAPauseWritesAtOnceAndTheRoutineGoesOn)
{
    sim::SimPanel p;
    sim::FakeButton routine;
    routine.clicked.setHandler([&] { writePauseWrite(p, 1, 100, 2); });
    p.loop.at(10, [&] { p.loop.click(routine); });
    p.loop.at(50, [&] { p.loop.click(p.Button2); });
    p.loop.runFor(1000);
    EXPECT_THAT(p.writes(), ElementsAre(Pair(10, 1), Pair(50, 0), Pair(110, 2)));
}

// A pause counts the units it has slept itself and has no fixed end time. With a fixed end, the
// outer routine would write at 130, as soon as the inner one returned, and not at 200.
TEST(SimLoop, NestedRoutineRunsToItsEndThenTheOuterFinishesItsPause)
{
    sim::SimPanel p;
    sim::FakeButton routine;
    routine.clicked.setHandler([&] { writePauseWrite(p, 1, 100, 2); });
    p.loop.at(0, [&] { p.loop.click(routine); });
    p.loop.at(30, [&] { p.loop.click(routine); });
    p.loop.runFor(1000);
    // The outer pause has 70 units left when the inner routine returns at 130.
    EXPECT_THAT(p.writes(), ElementsAre(Pair(0, 1), Pair(30, 1), Pair(130, 2), Pair(200, 2)));
}

TEST(SimLoop, ErrorOfAHandlerInsideAPauseIsReportedAndDoesNotReachThePausingRoutine)
{
    sim::SimPanel p;
    // The empty port text makes the Button2 handler fail when it converts "$". The two writes
    // below pass 888 themselves, so they do not depend on this field.
    p.ePort.setText("");
    p.loop.at(5, [&] { p.loop.click(p.Button2); });
    tavrenio::PortWriteX(888, 0, 1);
    // The click due at 5 fails inside this pause. The loop catches the exception and keeps its
    // text in errors. Were it to pass through Pause, the write at 10 would be missing.
    p.motor.Pause(10);
    tavrenio::PortWriteX(888, 0, 2);
    EXPECT_THAT(p.writes(), ElementsAre(Pair(0, 1), Pair(10, 2)));
    EXPECT_THAT(p.loop.errors, ElementsAre("'$' is not a valid integer value"));
}

TEST(SimLoop, UserActionsFollowTheControlsRules)
{
    sim::SimLoop loop;
    int clicks = 0;
    sim::FakeButton button(false);
    button.clicked.setHandler([&] { ++clicks; });
    loop.click(button); // disabled
    int changes = 0;
    sim::FakeCheckBox box;
    box.clicked.setHandler([&] { ++changes; });
    loop.untick(box); // already unticked
    loop.tick(box);
    // A click toggles the box, so this is the second change after the tick above. The untick
    // before them found nothing to change and ran no handler.
    loop.click(box);
    sim::FakeTextField field("378", 4);
    loop.type(field, "12345");
    int moves = 0;
    sim::FakeSlider slider(50, 0);
    slider.changed.setHandler([&] { ++moves; });
    // The slider's maximum is 50 and it starts at 0, so 80 is cut to 50 and counts as a move. The
    // next call asks for the position it already has, so the handler does not run again.
    loop.moveSlider(slider, 80);
    loop.moveSlider(slider, 50);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(box.checked());
    EXPECT_EQ(field.text(), "1234");
    EXPECT_EQ(slider.position(), 50);
    EXPECT_EQ(moves, 1);
}

namespace {

// The loop is declared before the timer because the timer is built on it. The handler keeps a
// pointer to this fixture, so a fixture must stay where it was built. The timer starts disabled.
struct TimerFixture
{
    sim::SimLoop loop;
    sim::FakeTimer timer{loop, 100};
    std::vector<std::uint64_t> ticks;
    TimerFixture()
    {
        timer.timeout.setHandler([this] { ticks.push_back(loop.now()); });
    }
};

} // namespace

TEST(SimTimer, CountdownRules)
{
    {
        SCOPED_TRACE("enabling starts the countdown; enabling again changes nothing");
        TimerFixture f;
        f.loop.runFor(50);
        f.timer.setEnabled(true);
        // Were this to restart the countdown, the next ticks would come at 220 and 320.
        f.loop.at(120, [&] { f.timer.setEnabled(true); });
        f.loop.runUntil(360);
        EXPECT_THAT(f.ticks, ElementsAre(150, 250, 350));
    }
    {
        SCOPED_TRACE("a new interval restarts the countdown; the same interval does not");
        TimerFixture f;
        f.timer.setEnabled(true);
        f.loop.at(150, [&] { f.timer.setInterval(100); });
        // The tick at 200 shows that the call at 150 left the countdown alone. Here the 50 ms
        // already counted are dropped: 250 + 40 gives 290, then 330.
        f.loop.at(250, [&] { f.timer.setInterval(40); });
        f.loop.runUntil(340);
        EXPECT_THAT(f.ticks, ElementsAre(100, 200, 290, 330));
    }
    {
        SCOPED_TRACE("disabled, it stays silent; enabled again, it counts from then");
        TimerFixture f;
        f.timer.setEnabled(true);
        f.loop.at(120, [&] { f.timer.setEnabled(false); });
        // The 80 ms left at 120 are not resumed, which would give a tick at 250. A full 100 ms
        // from 170 gives 270.
        f.loop.at(170, [&] { f.timer.setEnabled(true); });
        f.loop.runUntil(400);
        EXPECT_THAT(f.ticks, ElementsAre(100, 270, 370));
    }
    {
        SCOPED_TRACE("interval 0 never fires");
        TimerFixture f;
        f.timer.setInterval(0);
        f.timer.setEnabled(true);
        f.loop.runFor(10000);
        EXPECT_THAT(f.ticks, IsEmpty());
        // The timer is still enabled, so the new interval alone starts a countdown, here from
        // 10000.
        f.timer.setInterval(30);
        f.loop.runFor(30);
        EXPECT_THAT(f.ticks, ElementsAre(10030));
    }
}

TEST(SimTimer, TicksMissedWhileAHandlerHeldTheLoopCoalesce)
{
    TimerFixture f;
    f.timer.setInterval(10);
    f.timer.setEnabled(true);
    // A handler that works for 35 ms without delivering anything.
    f.loop.at(5, [&] {
        // sleepUnit moves the clock without delivering messages, so the ticks due from 10 to 40
        // fall while the handler holds the loop. They arrive as a single tick at 40, and the next
        // follows at 50.
        for (int i = 0; i < 35; ++i)
            f.loop.sleepUnit();
    });
    f.loop.runUntil(60);
    EXPECT_THAT(f.ticks, ElementsAre(40, 50, 60));
}

TEST(SimTimer, TicksAreDeliveredInsideAPausingTickHandlerAndInTimeOrder)
{
    sim::SimPanel p;
    std::vector<std::string> log;
    int depth = 0;
    sim::FakeTimer timer(p.loop, 100);
    timer.timeout.setHandler([&] {
        ++depth;
        log.push_back("tick " + std::to_string(p.loop.now()) + " depth " + std::to_string(depth));
        // The count already includes the tick being handled, so the first tick alone pauses, from
        // 100 to 350. The ticks at 200 and 300 arrive inside that pause at depth 2, and the one at
        // 400 comes after it, at depth 1.
        if (timer.ticks == 1)
            p.motor.Pause(250);
        --depth;
    });
    timer.setEnabled(true);
    // Due at the same time as a tick: the user's action comes first.
    p.loop.at(200, [&] { log.push_back("click 200"); });
    p.loop.runUntil(400);
    EXPECT_THAT(log, ElementsAre("tick 100 depth 1", "click 200", "tick 200 depth 2",
                                 "tick 300 depth 2", "tick 400 depth 1"));
}

TEST(SimLoop, RoutineThatNeverEndsStopsAtTheTimeLimit)
{
    sim::SimPanel p;
    p.loop.timeLimit = 1000;
    const auto forever = [&] {
        for (;;)
            p.motor.Pause(1);
    };
    // The exception leaves through Pause, which is what breaks the endless loop; without the limit
    // this test would hang.
    EXPECT_THROW(forever(), sim::SimTimeLimitExceeded);
}

// Routines that never let simulated time pass: one that only writes, one that only looks for
// messages (a pause that sleeps nothing), one that does both.
TEST(SimLoop, RoutineThatNeverLetsTimePassStopsAtTheActivityLimit)
{
    // The lambdas capture nothing, so they convert to plain function pointers and get their panel
    // as an argument. Each row can then run on a fresh panel.
    const std::vector<std::pair<const char *, void (*)(sim::SimPanel &)>> routines = {
        {"writes",
         [](sim::SimPanel &) {
             for (;;)
                 tavrenio::PortWriteX(888, 0, 1);
         }},
        {"delivers",
         [](sim::SimPanel &p) {
             for (;;)
                 p.loop.pump().deliverPending();
         }},
        {"both",
         [](sim::SimPanel &p) {
             for (;;) {
                 tavrenio::PortWriteX(888, 0, 1);
                 p.motor.Pause(0);
                 p.loop.pump().deliverPending();
             }
         }},
    };
    for (const auto &[name, routine] : routines) {
        SCOPED_TRACE(name);
        sim::SimPanel p;
        p.loop.activityLimit = 5000;
        // Moving the clock to 3 first lets the last check show that the routine did not advance
        // it.
        p.loop.runFor(3);
        EXPECT_THROW(routine(p), sim::SimTimeLimitExceeded);
        EXPECT_EQ(p.loop.now(), 3u);
    }
}

// The count of activity starts again when time moves on. A total over the whole run would pass 100
// long before the 1000 writes are done.
TEST(SimLoop, ActivitySpreadOverTimeIsNotLimited)
{
    sim::SimPanel p;
    p.loop.activityLimit = 100;
    for (int i = 0; i < 1000; ++i) {
        tavrenio::PortWriteX(888, 0, 1);
        p.motor.Pause(1);
    }
    EXPECT_EQ(p.writes().size(), 1000u);
}

TEST(FakeMemo, LinesAsTheWindowShowsThem)
{
    struct Case
    {
        const char *text;
        std::vector<std::string> lines;
        const char *afterDeletingLine0;
        // Zero means no wrapping. The field stands last so that rows without wrapping can leave it
        // out.
        std::size_t wrap = 0;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"\r\n", {""}, ""},
        {"STOP 500", {"STOP 500"}, ""},
        {"a\r\nb\r\n", {"a", "b"}, "b\r\n"},
        {"a\r\n\r\nb", {"a", "", "b"}, "\r\nb"},
        {"a\nb\rc", {"a", "b", "c"}, "b\r\nc"},
        // Wrapped at blanks; the blank stays at the end of its line.
        {"START 3000 20", {"START 3000 ", "20"}, "20", 11},
        {"START 3000 20", {"START 3000 ", "20"}, "20", 10},
        {"START 3000 20", {"START ", "3000 20"}, "3000 20", 9},
        {"STOP 1 x\r\nINVERTI\r\n", {"STOP 1 ", "x", "INVERT", "I"}, "x\r\nINVERTI\r\n", 6},
        // A word longer than the width breaks anywhere; blanks after a line hang on it.
        {"ABCDEFGHIJ", {"ABCD", "EFGH", "IJ"}, "EFGHIJ", 4},
        {"AB      \r\nC", {"AB      ", "C"}, "C", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.wrap));
        sim::FakeMemo memo;
        memo.wrapWidth = c.wrap;
        memo.setText(c.text);
        EXPECT_EQ(memo.lines(), c.lines);
        EXPECT_EQ(memo.lineCount(), int(c.lines.size()));
        EXPECT_EQ(memo.line(0), c.lines.empty() ? "" : c.lines[0]);
        memo.deleteLine(0);
        EXPECT_EQ(memo.text(), c.afterDeletingLine0);
    }
}

// The report is open from 10 to 110. The ticks at 30, 60 and 90 pass through it, while the click
// due at 50 is held back and logs 110, the time it is handled.
TEST(SimLoop, ErrorReportIsModalAndLetsOnlyTimerTicksThrough)
{
    sim::SimLoop loop;
    loop.errorBoxOpenMs = 100;
    sim::FakeTimer timer(loop, 30, true);
    std::vector<std::string> log;
    timer.timeout.setHandler([&] { log.push_back("tick " + std::to_string(loop.now())); });
    loop.at(10, [&] {
        log.push_back("fails");
        throw std::runtime_error("boom");
    });
    loop.at(50, [&] { log.push_back("click " + std::to_string(loop.now())); });
    loop.runUntil(125);
    EXPECT_THAT(log,
                ElementsAre("fails", "tick 30", "tick 60", "tick 90", "click 110", "tick 120"));
    EXPECT_THAT(loop.errors, ElementsAre("boom"));
}

// On the program's grid, the simulated loop waits as the window's pump does: a message that comes
// inside a unit is handled once that unit has run out, the units it took count as slept, a handler
// that pauses in turn keeps to the same grid, and the outer pause sleeps the units it has left once
// the handler has returned.
TEST(SimLoop, PausesOnTheGridWaitAsTheProgramsPumpDoes)
{
    struct Case
    {
        const char *name;
        std::function<void(sim::SimPanel &)> inside;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
    };
    const Case cases[] = {
        {"Azzera porta",
         [](sim::SimPanel &p) { p.loop.click(p.Button2); },
         {{0, 1}, {4, 0}, {10, 2}, {20, 4}, {21, 0}, {30, 8}}},
        {"+ by 3 at 2 units a step",
         [](sim::SimPanel &p) { p.loop.click(p.Button3); },
         {{0, 1}, {4, 2}, {6, 4}, {8, 8}, {16, 2}, {21, 0}, {26, 4}}},
        {"+ by 3 at 5 units a step, ON unticked inside it",
         [](sim::SimPanel &p) {
             // The step delay must be set before the click, whose handler then writes at 4, 9 and
             // 14 and returns at 19. The outer pause had slept 4 of its 10 units, so the remaining
             // 6 end at 25.
             p.Edit5.setText("5");
             p.loop.click(p.Button3);
         },
         {{0, 1}, {4, 2}, {9, 4}, {14, 8}, {21, 0}, {25, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPanel p;
        p.loop.pausesOnGrid = true;
        p.Edit1.setText("01");
        p.Edit2.setText("02");
        p.Edit3.setText("04");
        p.Edit4.setText("08");
        p.Edit5.setText("2");
        p.Edit7.setText("10");
        p.Edit8.setText("3");
        p.loop.tick(p.CheckBox1);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
        // 3.5 ms falls inside the fourth unit, so the action is handled at 4, when that unit has
        // run out. In the second row its three steps of 2 units end at 10, and the 6 units left of
        // the outer pause give the write at 16.
        p.loop.atNs(3'500'000, [&p, &c] { c.inside(p); });
        // Unticking writes 0 at 21, but the run still finishes its current pause and writes one
        // more phase before it ends: at 30, 26 and 25 in the three rows.
        p.loop.at(21, [&p] { p.loop.untick(p.CheckBox1); });
        p.loop.runUntil(100);
        EXPECT_EQ(p.writes(), c.writes);
    }
}
