// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/ContinuousMotion.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
using Step = std::function<void(sim::SimPanel &)>;

// A panel with the phases 01 02 04 08 and a delay of 10; ON ticked and "&Avvia" clicked at 0.
struct Scenario
{
    const char *name;
    Step setUp;                                          // before ON is ticked
    std::vector<std::pair<std::uint64_t, Step>> actions; // the user's, at simulated times
    Writes writes;                                       // every run has ended by 200 ms
};

// `value` is kept as a bare pointer until the step runs, so it has to outlive the scenario; the
// string literals passed here do.
Step text(sim::FakeTextField sim::SimPanel::*field, const char *value)
{
    return [field, value](sim::SimPanel &p) { (p.*field).setText(value); };
}

Step stop()
{
    return [](sim::SimPanel &p) { p.loop.click(p.BitBtn3); };
}

Step avvia()
{
    return [](sim::SimPanel &p) { p.loop.click(p.BitBtn1); };
}

// The queued action holds the panel by reference, so `p` must outlive the loop's run, but it owns
// its copy of the step, so one scenario's steps can be scheduled from a const table.
void at(sim::SimPanel &p, std::uint64_t time, Step step)
{
    p.loop.at(time, [&p, step = std::move(step)] { step(p); });
}

// Only queues the click: nothing is written until the caller runs the loop, so further actions can
// still be added after this.
void start(sim::SimPanel &p, const Step &setUp)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit7.setText("10");
    // Runs after the defaults so that a scenario can replace one of them; a nullptr step is an
    // empty function and is skipped.
    if (setUp)
        setUp(p);
    // Ticking ON is what enables "&Avvia", so it comes before the click.
    p.loop.tick(p.CheckBox1);
    at(p, 0, avvia());
}

} // namespace

TEST(ContinuousMotion, RunsAsTheUserDrivesIt)
{
    // "&STOP" writes 0 at once, but the run looks at ON only when its pause ends. Stopped at 55,
    // it still sends the next phase of the cycle, 4 at 60; stopped in the 4th pause, it has no
    // phase left and the 0 stays. Likewise a changed direction waits for the next cycle and a
    // changed delay for the next pause. A nested run suspends the outer pause: clicked at 15, it
    // leaves 5 of the 10 ms begun at 10, so after the inner run's last write at 65 the outer one
    // writes at 70.
    const Scenario scenarios[] = {
        {"normal order, STOP in the pause after the 2nd write of the 2nd cycle",
         nullptr,
         {{55, stop()}},
         {{0, 1}, {10, 2}, {20, 4}, {30, 8}, {40, 1}, {50, 2}, {55, 0}, {60, 4}}},
        {"reversed order",
         [](sim::SimPanel &p) { p.CheckBox2.setChecked(true); },
         {{45, stop()}},
         {{0, 8}, {10, 4}, {20, 2}, {30, 1}, {40, 8}, {45, 0}, {50, 4}}},
        {"Inverti moto ticked after the 2nd write: the 4th phase twice",
         nullptr,
         {{15, [](sim::SimPanel &p) { p.loop.tick(p.CheckBox2); }}, {75, stop()}},
         {{0, 1}, {10, 2}, {20, 4}, {30, 8}, {40, 8}, {50, 4}, {60, 2}, {70, 1}, {75, 0}}},
        {"STOP in the 1st pause: the 2nd phase follows and stays",
         nullptr,
         {{5, stop()}},
         {{0, 1}, {5, 0}, {10, 2}}},
        {"STOP in the 4th pause: the port keeps 0",
         nullptr,
         {{35, stop()}},
         {{0, 1}, {10, 2}, {20, 4}, {30, 8}, {35, 0}}},
        {"ON unticked and ticked again within one pause: the run goes on",
         nullptr,
         {{12, [](sim::SimPanel &p) { p.loop.untick(p.CheckBox1); }},
          {15, [](sim::SimPanel &p) { p.loop.tick(p.CheckBox1); }},
          {45, stop()}},
         {{0, 1}, {10, 2}, {12, 0}, {20, 4}, {30, 8}, {40, 1}, {45, 0}, {50, 2}}},
        {"a second Avvia nests a run; STOP ends the inner, then the outer finishes its pause",
         nullptr,
         {{15, avvia()}, {60, stop()}},
         {{0, 1}, {10, 2}, {15, 1}, {25, 2}, {35, 4}, {45, 8}, {55, 1}, {60, 0}, {65, 2}, {70, 4}}},
        {"Edit2 does not convert: Edit1 once per pause",
         text(&sim::SimPanel::Edit2, "ZZ"),
         {{25, stop()}},
         {{0, 1}, {10, 1}, {20, 1}, {25, 0}}},
        {"a delay of 0 stays endable: one unit after each cycle",
         text(&sim::SimPanel::Edit7, "0"),
         {{2, stop()}},
         {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {1, 1}, {1, 2}, {1, 4}, {1, 8}, {2, 0}}},
        {"a delay that does not convert stays endable",
         text(&sim::SimPanel::Edit7, "abc"),
         {{3, stop()}},
         {{0, 1}, {1, 1}, {2, 1}, {3, 0}}},
        {"a 1st phase that does not convert writes nothing and stays endable",
         text(&sim::SimPanel::Edit1, "ZZ"),
         {{3, stop()}},
         {{3, 0}}},
        {"a new delay takes effect at the next pause",
         nullptr,
         {{5, [](sim::SimPanel &p) { p.loop.type(p.Edit7, "30"); }}, {100, stop()}},
         {{0, 1}, {10, 2}, {40, 4}, {70, 8}, {100, 0}}},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        sim::SimPanel p;
        start(p, s.setUp);
        for (const auto &[time, action] : s.actions)
            at(p, time, action);
        // The latest stop is at 100, which leaves time for the pauses still open to run out.
        p.loop.runUntil(200);
        EXPECT_EQ(p.writes(), s.writes);
        for (const auto &write : p.host.writes)
            EXPECT_EQ(write.port, 0x378u);
        EXPECT_FALSE(p.CheckBox1.checked());
        EXPECT_FALSE(p.BitBtn1.enabled());
        // Back to 0 only when the nested runs have returned as well as the outer one.
        EXPECT_EQ(p.motor.continuous().depth(), 0);
        EXPECT_THAT(p.loop.errors, IsEmpty());
    }
}

TEST(ContinuousMotion, InitialTextsWriteZeroToPort888WithPausesOf100)
{
    sim::SimPanel p;
    p.loop.tick(p.CheckBox1);
    at(p, 0, avvia());
    // Falls in the pause after the 1st phase of the 2nd cycle, so one more write follows at 500.
    // As the phases are 0 too, only the times tell the stop's write from the run's.
    at(p, 450, stop());
    p.loop.runUntil(1000);
    EXPECT_EQ(p.writes(),
              (Writes{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {450, 0}, {500, 0}}));
    for (const auto &write : p.host.writes) {
        EXPECT_EQ(write.port, 888u);
        EXPECT_EQ(write.width, 0u);
    }
}

TEST(ContinuousMotion, PriorityIsRaisedAfterEachFullCycleOnly)
{
    sim::SimPanel p;
    start(p, nullptr);
    // Stops in the 3rd cycle after its 2nd phase: ten writes up to 90, the 0 at 95 and the 3rd
    // phase at 100 make twelve. The unfinished cycle raises nothing, so the raises come after
    // writes 4 and 8 alone.
    at(p, 95, stop());
    p.loop.runUntil(200);
    EXPECT_EQ(p.host.writes.size(), 12u);
    EXPECT_THAT(p.host.prioritiesAfterWrites, ElementsAre(4, 8));
    EXPECT_THAT(p.host.priorities, ElementsAre(15, 15));
}

TEST(ContinuousMotion, PortThatDoesNotConvertSendsEveryWriteToPortZeroWithoutAWord)
{
    for (const char *port : {"", "XYZ", " 378"}) {
        SCOPED_TRACE(port);
        sim::SimPanel p;
        start(p, [port](sim::SimPanel &q) { q.ePort.setText(port); });
        // "&STOP" itself converts the port, fails and keeps "&Avvia" enabled; ON is unticked
        // all the same, so the run ends.
        at(p, 25, stop());
        p.loop.runUntil(200);
        // The stop comes in the 3rd pause, so the 4th phase still goes out at 30. No 0 appears at
        // 25, because the conversion fails before that write.
        EXPECT_EQ(p.writes(), (Writes{{0, 1}, {10, 2}, {20, 4}, {30, 8}}));
        for (const auto &write : p.host.writes)
            EXPECT_EQ(write.port, 0u);
        EXPECT_FALSE(p.CheckBox1.checked());
        EXPECT_TRUE(p.BitBtn1.enabled());
        EXPECT_THAT(p.loop.errors,
                    ElementsAre("'$" + std::string(port) + "' is not a valid integer value"));
    }
}

TEST(ContinuousMotion, RunEnteredWithOnUntickedWritesNothing)
{
    sim::SimPanel p;
    // Calls the handler directly, since the button is disabled while ON is unticked. The clock
    // staying at 0 shows that the run returns without even one pause.
    p.motor.continuous().btnAvviaClick();
    EXPECT_THAT(p.host.writes, IsEmpty());
    EXPECT_EQ(p.loop.now(), 0u);
}

TEST(ContinuousMotion, OnAndStopWithoutARun)
{
    sim::SimPanel p;
    p.loop.click(p.BitBtn3); // idle: nothing is written
    EXPECT_THAT(p.host.writes, IsEmpty());
    p.loop.tick(p.CheckBox1); // armed
    EXPECT_TRUE(p.BitBtn1.enabled());
    p.loop.untick(p.CheckBox1); // idle again: 0 written
    EXPECT_FALSE(p.BitBtn1.enabled());
    p.loop.tick(p.CheckBox1);
    p.loop.click(p.BitBtn3);
    EXPECT_FALSE(p.CheckBox1.checked());
    EXPECT_FALSE(p.BitBtn1.enabled());
    // One 0 from unticking ON and one from "&STOP" while armed: the stop unticks ON itself, yet
    // writes 0 once, not twice.
    EXPECT_EQ(p.writes(), (Writes{{0, 0}, {0, 0}}));
}

TEST(ContinuousMotion, SliderSetsTheDelayFromTheDelayAtTopSpeed)
{
    sim::SimPanel p;
    EXPECT_EQ(p.Edit7.text(), "100"); // until the slider first moves
    // The expected delays follow Edit6 times (51 - position): 2 * 1 = 2 here and 2 * 51 = 102 at
    // position 0, so the top position still leaves one full unit.
    p.loop.moveSlider(p.TrackBar1, 50);
    EXPECT_EQ(p.Edit7.text(), "2");
    p.loop.moveSlider(p.TrackBar1, 0);
    EXPECT_EQ(p.Edit7.text(), "102");
    // A leading blank is accepted and "$" marks hexadecimal: 20 * (51 - 40) = 220.
    p.Edit6.setText(" $14");
    p.loop.moveSlider(p.TrackBar1, 40);
    EXPECT_EQ(p.Edit7.text(), "220");
    // Beyond 32 bits the text is exact, and a run refuses it like any text that does not convert.
    p.Edit6.setText("2147483647");
    // 2147483647 * 51 needs more than 32 bits, so a product in a 32-bit integer would fail here.
    p.loop.moveSlider(p.TrackBar1, 0);
    EXPECT_EQ(p.Edit7.text(), "109521665997");
    p.loop.moveSlider(p.TrackBar1, 1);
    EXPECT_EQ(p.Edit7.text(), "107374182350");
    // A trailing blank, unlike a leading one, does not convert; the slider then reports the error
    // and leaves the old delay in place.
    p.Edit6.setText("2 ");
    p.loop.moveSlider(p.TrackBar1, 2);
    EXPECT_EQ(p.Edit7.text(), "107374182350");
    EXPECT_THAT(p.loop.errors, ElementsAre("'2 ' is not a valid integer value"));
}

TEST(ContinuousMotion, NestingStopsAtItsBoundAndUnwindsOnStop)
{
    sim::SimPanel p;
    start(p, nullptr);
    // A click each millisecond lands inside the newest run's 10 ms pause, so each accepted one
    // nests a level deeper. With the run begun at 0, these 99 clicks can reach a depth of 100 at
    // most, which the bound must not exceed.
    for (std::uint64_t t = 1; t < 100; ++t)
        at(p, t, avvia());
    int deepest = 0;
    p.loop.at(150, [&] { deepest = p.motor.continuous().depth(); });
    at(p, 200, stop());
    // The runs unwind one after another, each with about 9 ms of its own pause left, so the end
    // must lie well beyond 200.
    p.loop.runUntil(2000);
    EXPECT_EQ(deepest, motion::ContinuousMotion::MaxNestedRuns);
    EXPECT_EQ(p.motor.continuous().depth(), 0);
    // Each run that started wrote its 1st phase at the click that started it.
    std::size_t starts = 0;
    // Leaves out the run begun at 0, hence the bound less one. The innermost run writes 1 again 40
    // ms after its start, which must not fall before 100: with a bound below 61 that repeat would
    // be counted as a start.
    for (const auto &[time, value] : p.writes())
        starts += time > 0 && time < 100 && value == 1;
    EXPECT_EQ(starts, std::size_t(motion::ContinuousMotion::MaxNestedRuns - 1));
}
