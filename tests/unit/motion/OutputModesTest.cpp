// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's routines with the rig's output modes: every write, in order, at its simulated time.
#include "motion/StepDirModel.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Named: the tests' files are built together, and their helpers' names repeat.
namespace output_modes {

using testing::IsEmpty;

using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
using Step = std::function<void(sim::SimPanel &)>;

// Plays timed actions on the simulated panel and compares every port write, value and time, with a
// written-out list. Most tests build a Rig from an output configuration, queue Step functions on
// its loop and run the loop past the last action. Two others replay one long session on a plain
// panel and hold it against a recorded table, to show that settings which should change nothing do
// so. STEP/DIR writes also go through StepDirModel, which counts faults in the driver's timing.
// Times are in nanoseconds, except where a loop call or the recorded table takes milliseconds.
constexpr std::uint64_t us(std::uint64_t n)
{
    return n * 1000;
}
constexpr std::uint64_t ms(std::uint64_t n)
{
    return n * 1'000'000;
}

// A unit is the length of one count of a pause: at 250 us, a delay field of 4 makes a pause of 1
// ms.
platform::OutputConfig halfSteps(int unitMicroseconds = 1000)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::HalfSteps;
    config.unitMicroseconds = unitMicroseconds;
    return config;
}

// Leaves the mode at its default, which drives the four phase patterns, and changes only the unit.
platform::OutputConfig phasesAt(int unitMicroseconds)
{
    platform::OutputConfig config;
    config.unitMicroseconds = unitMicroseconds;
    return config;
}

// STEP on D0, DIR on D1 (high forward), the enable on D2, active low; every time its own.
constexpr std::uint32_t Step_ = 0x01, Forward = 0x02, Disabled = 0x04;
platform::OutputConfig stepDir(int unitMicroseconds = 1000)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {.step = 0, .dir = 1, .enable = 2, .enableActiveLow = true};
    // No two times are alike, so a gap in the expected writes tells which one was waited for: 100
    // us is the wake-up, 4 us the DIR set-up, 2 us the STEP pulse.
    config.timing = {.stepHighNs = 2000,
                     .stepLowNs = 3000,
                     .dirSetupNs = 4000,
                     .dirHoldNs = 5000,
                     .wakeNs = 100'000};
    config.unitMicroseconds = unitMicroseconds;
    return config;
}

// A panel with the phases 01 02 04 08, delays of 10 units, the pauses on the program's grid.
struct Rig : sim::SimPanel
{
    // The output is set before any action is queued, so a case's first write is already made in
    // its mode. Edit8 is left alone here; the cases that use "+" or "-" type their own step count.
    explicit Rig(const platform::OutputConfig &config)
    {
        loop.pausesOnGrid = true;
        setOutput(config);
        Edit1.setText("01");
        Edit2.setText("02");
        Edit3.setText("04");
        Edit4.setText("08");
        Edit7.setText("10");
    }
    // Takes nanoseconds, unlike loop.at. The queued function keeps a pointer to this Rig, so the
    // Rig must stay where it is until the loop has run.
    void at(std::uint64_t ns, Step step)
    {
        loop.atNs(ns, [this, step = std::move(step)] { step(*this); });
    }
};

// Takes a pointer to the member instead of a button, so a step can be made before any panel exists
// and used on each case's own panel.
Step click(sim::FakeButton sim::SimPanel::*button)
{
    return [button](sim::SimPanel &p) { p.loop.click(p.*button); };
}
const Step Avvia = click(&sim::SimPanel::BitBtn1);
const Step Stop = click(&sim::SimPanel::BitBtn3);
const Step Azzera = click(&sim::SimPanel::Button2);
const Step Plus = click(&sim::SimPanel::Button3);
const Step Minus = click(&sim::SimPanel::Button4);
const Step SequenceAvvia = click(&sim::SimPanel::BitBtn7);
const Step Inverti = [](sim::SimPanel &p) { p.loop.click(p.CheckBox2); };
const Step On = [](sim::SimPanel &p) { p.loop.tick(p.CheckBox1); };
// Only the pointer to the text is kept, so the text must live until the step runs. The cases pass
// string literals, which do.
Step type(sim::FakeTextField sim::SimPanel::*field, const char *text)
{
    return [field, text](sim::SimPanel &p) { p.loop.type(p.*field, text); };
}

struct Case
{
    const char *name;
    platform::OutputConfig config;
    // Actions due at the same time are listed in the order they are meant to happen: On stands
    // before Avvia, so the box is ticked when the button is clicked.
    std::vector<std::pair<std::uint64_t, Step>> actions; // at simulated times in ns
    // In ns, every run over by 300 ms. A message that comes during a unit of a pause is delivered
    // when the unit ends.
    Writes writes;
    const char *phaseShown = "0"; // "Passo corrente" at the end
};

// Builds a fresh Rig for the case, queues its actions and runs 300 ms. Besides the writes it
// checks that the run has fully unwound (depth 0), that no error was shown, and that every write
// went to port 888, which is 0x378, at width 0.
void runCase(const Case &c)
{
    SCOPED_TRACE(c.name);
    Rig p(c.config);
    for (const auto &[time, action] : c.actions)
        p.at(time, action);
    p.loop.runUntil(300);
    EXPECT_EQ(p.writesNs(), c.writes);
    for (const auto &write : p.host.writes) {
        EXPECT_EQ(write.port, 888u);
        EXPECT_EQ(write.width, 0u);
    }
    EXPECT_EQ(p.Edit9.text(), c.phaseShown);
    EXPECT_EQ(p.motor.continuous().depth(), 0);
    EXPECT_THAT(p.loop.errors, IsEmpty());
    // Replays the expected writes, not the recorded ones, through the driver model. The comparison
    // above ties the two together, so this also shows that the list itself keeps the driver's
    // times.
    if (c.config.mode == platform::OutputMode::StepDir) {
        motion::StepDirModel driver(c.config);
        for (const auto &[time, value] : c.writes)
            driver.apply(std::uint8_t(value), std::int64_t(time));
        EXPECT_EQ(driver.faults().total(), 0u);
    }
}

// A day at the panel in the phases of today: a run, "Inverti moto", "Azzera porta", a pattern
// and the delay changed mid-run, STOP, "+" and "-", and a sequence with nested runs.
void fullDay(sim::SimPanel &p)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit7.setText("10");
    p.BitBtn7.setEnabled(true);
    // The parameter hides the function ms: times in this routine are plain milliseconds.
    const auto at = [&p](std::uint64_t ms, std::function<void()> action) {
        p.loop.at(ms, std::move(action));
    };
    at(0, [&p] { p.loop.tick(p.CheckBox1); });
    at(0, [&p] { p.loop.click(p.BitBtn1); });
    // Comes in the second phase of a cycle, so the direction changes only when the cycle is over:
    // 0x8 is written at 30 and again at 40, where the reversed cycle begins.
    at(15, [&p] { p.loop.click(p.CheckBox2); });
    at(35, [&p] { p.loop.click(p.Button2); });
    // Falls in the pause from 40 to 50, and the next write, at 50, already has the new 0x40.
    at(47, [&p] { p.loop.type(p.Edit3, "40"); });
    // The pause under way still ends at 70; from there the phases are 7 ms apart, at 77, 84 and
    // 91.
    at(63, [&p] { p.loop.type(p.Edit7, "7"); });
    // The 0 is written at once, but the pause that began at 91 runs to its end, and one more phase
    // follows at 98.
    at(95, [&p] { p.loop.click(p.BitBtn3); });
    at(120, [&p] { p.loop.type(p.Edit8, "5"); });
    at(120, [&p] { p.loop.click(p.Button3); });
    at(140, [&p] { p.loop.click(p.Button4); });
    // The motor is still reversed by the click at 15, so the first START line begins with 0x8, the
    // last phase. The memo is filled before the click queued for the same time.
    at(200,
       [&p] { p.Memo1.setText("STOP 10\r\nSTART 40 10\r\nINVERTI\r\nSTART 40 5\r\nSTOP 10\r\n"); });
    at(200, [&p] { p.loop.click(p.BitBtn7); });
    p.loop.runUntil(600);
}

struct Recorded
{
    // In milliseconds; expectTodays scales it to nanoseconds for the finer comparison.
    std::uint64_t ms;
    std::uint32_t value;
    std::uint32_t port;
    std::uint32_t width;
};

// fullDay's writes as the panel made them before it had output modes.
const Recorded BeforeOutputModes[] = {
    {0, 0x1, 888, 0},   {10, 0x2, 888, 0},   {20, 0x4, 888, 0},  {30, 0x8, 888, 0},
    {35, 0x0, 888, 0},  {40, 0x8, 888, 0},   {50, 0x40, 888, 0}, {60, 0x2, 888, 0},
    {70, 0x1, 888, 0},  {77, 0x8, 888, 0},   {84, 0x40, 888, 0}, {91, 0x2, 888, 0},
    {95, 0x0, 888, 0},  {98, 0x1, 888, 0},   {120, 0x2, 888, 0}, {121, 0x40, 888, 0},
    {122, 0x8, 888, 0}, {123, 0x1, 888, 0},  {124, 0x2, 888, 0}, {140, 0x1, 888, 0},
    {141, 0x8, 888, 0}, {142, 0x40, 888, 0}, {143, 0x2, 888, 0}, {144, 0x1, 888, 0},
    {210, 0x8, 888, 0}, {220, 0x40, 888, 0}, {230, 0x2, 888, 0}, {240, 0x1, 888, 0},
    {250, 0x1, 888, 0}, {260, 0x1, 888, 0},  {265, 0x2, 888, 0}, {270, 0x40, 888, 0},
    {275, 0x8, 888, 0}, {280, 0x1, 888, 0},  {285, 0x2, 888, 0}, {290, 0x40, 888, 0},
    {295, 0x8, 888, 0}, {300, 0x0, 888, 0},  {300, 0x2, 888, 0},
};

void expectTodays(const sim::SimPanel &p)
{
    // Leaves the function when the counts differ, so the loop below can't index past the end of
    // the table.
    ASSERT_EQ(p.host.writes.size(), std::size(BeforeOutputModes));
    for (std::size_t i = 0; i < p.host.writes.size(); ++i) {
        SCOPED_TRACE(i);
        const Recorded &r = BeforeOutputModes[i];
        // The time is compared in nanoseconds as well as milliseconds, so a write that slips by
        // less than a millisecond is caught too.
        EXPECT_EQ(p.writesNs()[i], std::make_pair(r.ms * sim::SimLoop::MillisecondNs, r.value));
        EXPECT_EQ(p.host.writes[i].time, r.ms);
        EXPECT_EQ(p.host.writes[i].port, r.port);
        EXPECT_EQ(p.host.writes[i].width, r.width);
    }
    EXPECT_EQ(p.host.prioritiesAfterWrites.size(), 15u);
    EXPECT_EQ(p.Edit9.text(), "0");
    EXPECT_THAT(p.loop.errors, IsEmpty());
}

// The second block sets a STEP/DIR output at another unit first, then the default one. Anything
// kept from the earlier setting, be it mode, lines or unit, would show as a changed write or time.
TEST(OutputModes, WithoutTheSectionEveryWriteIsTodaysAtTodaysTime)
{
    {
        SCOPED_TRACE("no output set");
        sim::SimPanel p;
        fullDay(p);
        expectTodays(p);
    }
    {
        SCOPED_TRACE("the default output, after another");
        sim::SimPanel p;
        p.setOutput(stepDir(200));
        p.setOutput(platform::OutputConfig{});
        fullDay(p);
        expectTodays(p);
    }
}

TEST(OutputModes, WithoutAnAccelerationEveryWriteIsTodaysAtTodaysTime)
{
    // [Motore] without accelerazione: a starting speed, a ramped stop and the motor's limits
    // change nothing the panel writes.
    sim::SimPanel p;
    // An acceleration is set first and then replaced by a configuration without one, so the test
    // also covers going back from ramped motion to plain pacing.
    platform::MotorConfig ramp;
    ramp.acceleration = 2000;
    p.motor.setMotorConfig(ramp);
    platform::MotorConfig none;
    none.startSpeed = 100;
    none.stop = platform::StopMode::Ramp;
    none.pullInRate = 300;
    none.maxAcceleration = 5000;
    p.motor.setMotorConfig(none);
    fullDay(p);
    expectTodays(p);
}

// Even phases are the four fields as they stand, odd ones two neighbours joined: phase 3 is 02 |
// 04 = 06, and phase 7 is 08 | 01 = 09, where a reversed run begins. With Edit2 changed to 20,
// phase 3 becomes 24 and phase 1 becomes 21. A cycle has eight phases, 80 ms at a delay of 10, so
// "Inverti moto" at 15 ms takes effect at 80 ms.
TEST(OutputModes, HalfStepsWalkTheEightPatternsAsTheRoutinesWalkTheFour)
{
    const Case cases[] = {
        {"forward, STOP in a pause: the next phase follows and stays",
         halfSteps(),
         {{0, On}, {0, Avvia}, {ms(55), Stop}},
         {{0, 0x01},
          {ms(10), 0x03},
          {ms(20), 0x02},
          {ms(30), 0x06},
          {ms(40), 0x04},
          {ms(50), 0x0C},
          {ms(55), 0},
          {ms(60), 0x08}}},
        {"reversed",
         halfSteps(),
         {{0, Inverti}, {0, On}, {0, Avvia}, {ms(45), Stop}},
         {{0, 0x09},
          {ms(10), 0x08},
          {ms(20), 0x0C},
          {ms(30), 0x04},
          {ms(40), 0x06},
          {ms(45), 0},
          {ms(50), 0x02}}},
        {"Inverti moto mid-run: at the next cycle, its last phase twice",
         halfSteps(),
         {{0, On}, {0, Avvia}, {ms(15), Inverti}, {ms(95), Stop}},
         {{0, 0x01},
          {ms(10), 0x03},
          {ms(20), 0x02},
          {ms(30), 0x06},
          {ms(40), 0x04},
          {ms(50), 0x0C},
          {ms(60), 0x08},
          {ms(70), 0x09},
          {ms(80), 0x09},
          {ms(90), 0x08},
          {ms(95), 0},
          {ms(100), 0x0C}}},
        {"a pattern field changed mid-run: both phases made of it change at once",
         halfSteps(),
         {{0, On}, {0, Avvia}, {ms(25), type(&sim::SimPanel::Edit2, "20")}, {ms(95), Stop}},
         {{0, 0x01},
          {ms(10), 0x03},
          {ms(20), 0x02},
          {ms(30), 0x24},
          {ms(40), 0x04},
          {ms(50), 0x0C},
          {ms(60), 0x08},
          {ms(70), 0x09},
          {ms(80), 0x01},
          {ms(90), 0x21},
          {ms(95), 0},
          {ms(100), 0x20}}},
        {"Azzera porta mid-run writes 0 and the run goes on",
         halfSteps(),
         {{0, On}, {0, Avvia}, {ms(35), Azzera}, {ms(45), Stop}},
         {{0, 0x01},
          {ms(10), 0x03},
          {ms(20), 0x02},
          {ms(30), 0x06},
          {ms(35), 0},
          {ms(40), 0x04},
          {ms(45), 0},
          {ms(50), 0x0C}}},
        {"at a unit of 250 us, a delay of 4 is 1 ms",
         halfSteps(250),
         {{0, type(&sim::SimPanel::Edit7, "4")}, {0, On}, {0, Avvia}, {us(2500), Stop}},
         {{0, 0x01}, {ms(1), 0x03}, {ms(2), 0x02}, {us(2500), 0}, {ms(3), 0x06}}},
        {"at a unit of 250 us, a delay of 1 is 250 us; STOP waits for the unit under way",
         halfSteps(250),
         {{0, type(&sim::SimPanel::Edit7, "1")}, {0, On}, {0, Avvia}, {us(600), Stop}},
         {{0, 0x01}, {us(250), 0x03}, {us(500), 0x02}, {us(750), 0}, {us(750), 0x06}}},
        {"+ by 10 from 0: phases 1 to 7, then 0 to 2, a unit apart",
         halfSteps(),
         {{0, type(&sim::SimPanel::Edit8, "10")}, {0, Plus}},
         {{0, 0x03},
          {ms(1), 0x02},
          {ms(2), 0x06},
          {ms(3), 0x04},
          {ms(4), 0x0C},
          {ms(5), 0x08},
          {ms(6), 0x09},
          {ms(7), 0x01},
          {ms(8), 0x03},
          {ms(9), 0x02}},
         "2"},
        {"- by 3 from 0: phases 7, 6, 5",
         halfSteps(),
         {{0, type(&sim::SimPanel::Edit8, "3")}, {0, Minus}},
         {{0, 0x09}, {ms(1), 0x08}, {ms(2), 0x0C}},
         "5"},
        {"the four phases at a unit of 250 us",
         phasesAt(250),
         {{0, type(&sim::SimPanel::Edit7, "4")}, {0, On}, {0, Avvia}, {us(2500), Stop}},
         {{0, 0x01}, {ms(1), 0x02}, {ms(2), 0x04}, {us(2500), 0}, {ms(3), 0x08}}},
    };
    for (const Case &c : cases)
        runCase(c);
}

// The first step wakes the driver: DIR and the enable at 0, STEP high 100 us later and low at 102
// us. The pauses are counted from there, so the next steps rise at 10 ms + 102 us and 20 ms + 102
// us; the 2 us of each pulse do not add up. At a reversal DIR is written at that grid time and
// STEP waits 4 us more, rising at 106 us, yet the following pause still ends on the old grid.
TEST(OutputModes, StepDirMakesEachPhaseOneStepInTheRunsDirection)
{
    const Case cases[] = {
        {"forward: DIR and the enable first, the wake-up, then STEP; STOP lets the driver go, "
         "and the phase after it wakes it again",
         stepDir(),
         {{0, On}, {0, Avvia}, {ms(25), Stop}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {ms(10) + us(102), Forward | Step_},
          {ms(10) + us(104), Forward},
          {ms(20) + us(102), Forward | Step_},
          {ms(20) + us(104), Forward},
          {ms(25) + us(102), Forward | Disabled},
          {ms(30) + us(102), Forward},
          {ms(30) + us(202), Forward | Step_},
          {ms(30) + us(204), Forward}}},
        {"reversed: DIR low",
         stepDir(),
         {{0, Inverti}, {0, On}, {0, Avvia}, {ms(15), Stop}},
         {{0, 0},
          {us(100), Step_},
          {us(102), 0},
          {ms(10) + us(102), Step_},
          {ms(10) + us(104), 0},
          {ms(15) + us(102), Disabled},
          {ms(20) + us(102), 0},
          {ms(20) + us(202), Step_},
          {ms(20) + us(204), 0}}},
        {"Inverti moto mid-run: DIR flips in a write of its own at the next cycle, the step "
         "held off by the set-up, the grid keeping the mean",
         stepDir(),
         {{0, On}, {0, Avvia}, {ms(15), Inverti}, {ms(45), Stop}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {ms(10) + us(102), Forward | Step_},
          {ms(10) + us(104), Forward},
          {ms(20) + us(102), Forward | Step_},
          {ms(20) + us(104), Forward},
          {ms(30) + us(102), Forward | Step_},
          {ms(30) + us(104), Forward},
          {ms(40) + us(102), 0},
          {ms(40) + us(106), Step_},
          {ms(40) + us(108), 0},
          {ms(45) + us(102), Disabled},
          {ms(50) + us(102), 0},
          {ms(50) + us(202), Step_},
          {ms(50) + us(204), 0}}},
        {"Azzera porta mid-run: the driver at rest, woken by the next step",
         stepDir(),
         {{0, On}, {0, Avvia}, {ms(15), Azzera}, {ms(25), Stop}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {ms(10) + us(102), Forward | Step_},
          {ms(10) + us(104), Forward},
          {ms(15) + us(102), Forward | Disabled},
          {ms(20) + us(102), Forward},
          {ms(20) + us(202), Forward | Step_},
          {ms(20) + us(204), Forward},
          {ms(25) + us(102), Forward | Disabled},
          {ms(30) + us(102), Forward},
          {ms(30) + us(202), Forward | Step_},
          {ms(30) + us(204), Forward}}},
        {"a pattern field changed mid-run changes nothing",
         stepDir(),
         {{0, On}, {0, Avvia}, {ms(5), type(&sim::SimPanel::Edit2, "20")}, {ms(25), Stop}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {ms(10) + us(102), Forward | Step_},
          {ms(10) + us(104), Forward},
          {ms(20) + us(102), Forward | Step_},
          {ms(20) + us(104), Forward},
          {ms(25) + us(102), Forward | Disabled},
          {ms(30) + us(102), Forward},
          {ms(30) + us(202), Forward | Step_},
          {ms(30) + us(204), Forward}}},
        {"+ by 3, then - by 2 once the grid has started again",
         stepDir(),
         {{0, type(&sim::SimPanel::Edit8, "3")},
          {0, Plus},
          {ms(100), type(&sim::SimPanel::Edit8, "2")},
          {ms(100), Minus}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {ms(1) + us(102), Forward | Step_},
          {ms(1) + us(104), Forward},
          {ms(2) + us(102), Forward | Step_},
          {ms(2) + us(104), Forward},
          {ms(100), 0},
          {ms(100) + us(4), Step_},
          {ms(100) + us(6), 0},
          {ms(101) + us(6), Step_},
          {ms(101) + us(8), 0}},
         "1"},
        {"at a unit of 200 us, a delay of 1: 5000 steps a second",
         stepDir(200),
         {{0, type(&sim::SimPanel::Edit7, "1")}, {0, On}, {0, Avvia}, {us(500), Stop}},
         {{0, Forward},
          {us(100), Forward | Step_},
          {us(102), Forward},
          {us(302), Forward | Step_},
          {us(304), Forward},
          {us(502), Forward | Disabled},
          {us(502), Forward},
          {us(602), Forward | Step_},
          {us(604), Forward}}},
    };
    for (const Case &c : cases)
        runCase(c);
}

// All modes get the same memo, and the inner START line's run is nested in a pause of the first
// run. When the STOP line comes at 100 ms, the inner run writes its next phase and returns, then
// the outer run does the same, so the half steps show 0, 06 and 0C at one time. With STEP/DIR the
// inner run has just finished a cycle, and only the outer one steps again.
TEST(OutputModes, ASequenceTurnsTheMotorThroughTheSameRunInEveryMode)
{
    // STOP, then a START line whose run an INVERTI and a second START line (nested in it)
    // follow, ended by a STOP line.
    const char *const memo = "STOP 10\r\nSTART 40 10\r\nINVERTI\r\nSTART 40 10\r\nSTOP 10\r\n";
    struct SequenceCase
    {
        const char *name;
        platform::OutputConfig config;
        Writes writes;
    };
    const SequenceCase cases[] = {
        {"half steps: the inner run's phase after the STOP line, then the outer's",
         halfSteps(),
         {{ms(10), 0x01},
          {ms(20), 0x03},
          {ms(30), 0x02},
          {ms(40), 0x06},
          {ms(50), 0x04},
          {ms(60), 0x09},
          {ms(70), 0x08},
          {ms(80), 0x0C},
          {ms(90), 0x04},
          {ms(100), 0},
          {ms(100), 0x06},
          {ms(100), 0x0C}}},
        {"step/dir: the INVERTI line's tick comes in the last pause of a cycle, so the next "
         "cycle of the first run goes backward already; the inner run ends at its cycle's "
         "end, the outer steps once more",
         stepDir(),
         {{ms(10), Forward},
          {ms(10) + us(100), Forward | Step_},
          {ms(10) + us(102), Forward},
          {ms(20) + us(102), Forward | Step_},
          {ms(20) + us(104), Forward},
          {ms(30) + us(102), Forward | Step_},
          {ms(30) + us(104), Forward},
          {ms(40) + us(102), Forward | Step_},
          {ms(40) + us(104), Forward},
          {ms(50) + us(102), 0},
          {ms(50) + us(106), Step_},
          {ms(50) + us(108), 0},
          {ms(60) + us(102), Step_},
          {ms(60) + us(104), 0},
          {ms(70) + us(102), Step_},
          {ms(70) + us(104), 0},
          {ms(80) + us(102), Step_},
          {ms(80) + us(104), 0},
          {ms(90) + us(102), Step_},
          {ms(90) + us(104), 0},
          {ms(100) + us(102), Disabled},
          {ms(100) + us(102), 0},
          {ms(100) + us(202), Step_},
          {ms(100) + us(204), 0}}},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rig p(c.config);
        p.BitBtn7.setEnabled(true);
        p.Memo1.setText(memo);
        p.at(0, SequenceAvvia);
        p.loop.runUntil(300);
        EXPECT_EQ(p.writesNs(), c.writes);
        // A finished sequence has used up its lines and left the run box unticked, whatever the
        // mode.
        EXPECT_THAT(p.Memo1.lines(), IsEmpty());
        EXPECT_FALSE(p.CheckBox1.checked());
        EXPECT_THAT(p.loop.errors, IsEmpty());
    }
}

// On a busy machine every write and wait returns late, now and then very late: the intervals
// only grow, the driver never sees a rogue step, and every phase is a step.
TEST(OutputModes, StepDirOnALateMachineKeepsEveryIntervalAndStepsOncePerPhase)
{
    // Fixed seeds give the same delays in every run, so a failure can be repeated. The values come
    // from the generator by remainder and not from a library distribution, whose results may
    // differ between standard libraries.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        platform::OutputConfig config = stepDir(200);
        Rig p(config);
        std::mt19937_64 random(seed);
        const auto late = [&random] {
            // About one call in ten may be up to 99,999 ns late, half a unit of 200 us; the others
            // stay under 3 us.
            return random() % 10 == 0 ? random() % 100'000 : random() % 3000;
        };
        // Writes and waits draw from the same generator, since the function holds it by reference.
        // Their delays therefore depend on the order in which the calls are made.
        p.output.writeCostNs = late;
        p.output.waitLateNs = late;
        p.Edit7.setText("1");
        p.at(0, On);
        p.at(0, Avvia);
        // A cycle of four phases takes 0.8 ms when nothing is late. The extra 130 us move each
        // click to another place within the cycle, so that reversals are asked for in all its
        // phases.
        for (std::uint64_t t = ms(7); t < ms(200); t += ms(7) + us(130))
            p.at(t, Inverti);
        // Puts the driver to rest in the middle of the run, so the wake-up time is also tested
        // under late writes.
        p.at(ms(100), Azzera);
        p.at(ms(200), Stop);
        p.loop.runUntil(300);

        motion::StepDirModel driver(config);
        std::uint64_t phases = 0;
        // Here the recorded writes are replayed, as the random delays leave no fixed list to
        // compare with.
        for (const auto &[time, value] : p.writesNs()) {
            driver.apply(std::uint8_t(value), std::int64_t(time));
            // Counts the writes that have STEP high. If two of them came with no low between, this
            // count would exceed the rising edges, and the comparison below would fail.
            phases += (value & Step_) != 0;
        }
        EXPECT_EQ(driver.faults().total(), 0u);
        EXPECT_EQ(driver.risingEdges(), phases);
        // Each rising edge must also count as a step for the model.
        EXPECT_EQ(driver.steps(), phases);
        // 200 ms at 5000 steps a second, less what the late writes cost.
        EXPECT_GT(phases, 500u);
        // 200 ms hold 1000 pauses of 200 us. The two beyond that leave room for the first step,
        // which no pause precedes, and for the phase that follows STOP.
        EXPECT_LE(phases, 1002u);
    }
}

} // namespace output_modes
