// SPDX-License-Identifier: GPL-3.0-or-later
// The rig's switches on the simulated loop: a limit switch at every point of every motion, the
// emergency stop and its acknowledgement, a read that fails, homing, and nothing read without
// [Ingressi].
#include "tests/sim/SimInputs.h"
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace inputs_test {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char *Forward = "Finecorsa avanti: motore fermato";
constexpr const char *Backward = "Finecorsa indietro: motore fermato";
constexpr const char *Emergency = "Emergenza: motore fermato";
constexpr const char *Acknowledge =
    "Il motore resta fermo finch\u00E9 non si preme \"Azzera porta\"";

void phases(sim::SimPanel &p)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit7.setText("10");
    p.Edit5.setText("10");
    p.Edit8.setText("30");
}

platform::MotorConfig ramped(platform::StopMode stop = platform::StopMode::Immediate)
{
    platform::MotorConfig config;
    config.acceleration = 2000;
    config.deceleration = 2000;
    config.startSpeed = 20;
    config.stop = stop;
    return config;
}

platform::OutputConfig stepDir()
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {.step = 0, .dir = 1, .enable = 2, .enableActiveLow = true};
    return config;
}

// The working sequence file goes to a folder of the test's own.
struct InFolder
{
    support::TempDir folder;
    std::filesystem::path previous = std::filesystem::current_path();
    InFolder() { std::filesystem::current_path(folder.path()); }
    ~InFolder() { std::filesystem::current_path(previous); }
};

struct Motion
{
    const char *name;
    bool forward;
    std::function<void(sim::SimPanel &)> rig;
    // Starts the motion at 0 ms; it ends by itself by 2 s.
    std::function<void(sim::SimPanel &)> start;
};

void run(sim::SimPanel &p)
{
    // Scheduled first: the run lasts as long as the click.
    p.loop.at(300, [&p] { p.loop.untick(p.CheckBox1); });
    p.loop.tick(p.CheckBox1);
    p.loop.click(p.BitBtn1);
}

void sequence(sim::SimPanel &p)
{
    // Each START line's run nests in the one before.
    p.Memo1.setText("STOP 10\r\nSTART 100 10\r\nSTART 100 5\r\nSTART 100 10\r\n");
    p.BitBtn7.setEnabled(true);
    p.loop.click(p.BitBtn7);
}

const auto none = [](sim::SimPanel &) {};

const Motion motions[] = {
    {"+", true, none, [](sim::SimPanel &p) { p.loop.click(p.Button3); }},
    {"-", false, none, [](sim::SimPanel &p) { p.loop.click(p.Button4); }},
    {"a run", true, none, run},
    {"a reversed run", false, [](sim::SimPanel &p) { p.CheckBox2.setChecked(true); }, run},
    {"a STEP/DIR run", true, [](sim::SimPanel &p) { p.setOutput(stepDir()); }, run},
    {"a ramped +", true, [](sim::SimPanel &p) { p.motor.setMotorConfig(ramped()); },
     [](sim::SimPanel &p) { p.loop.click(p.Button3); }},
    {"a ramped run", true, [](sim::SimPanel &p) { p.motor.setMotorConfig(ramped()); }, run},
    {"a ramped stop", true,
     [](sim::SimPanel &p) { p.motor.setMotorConfig(ramped(platform::StopMode::Ramp)); },
     [](sim::SimPanel &p) {
         p.Edit7.setText("4");
         p.loop.at(150, [&p] { p.loop.click(p.BitBtn3); });
         p.loop.tick(p.CheckBox1);
         p.loop.click(p.BitBtn1);
     }},
    {"a sequence", true, none, sequence},
};

// Runs the loop until `ms`; a motion that never ends fails the case, not the whole test.
void runUntil(sim::SimPanel &p, std::uint64_t ms)
{
    try {
        p.loop.runUntil(ms);
    } catch (const sim::SimTimeLimitExceeded &) {
        ADD_FAILURE() << "never ends";
    }
}

struct Outcome
{
    std::int64_t position;
    std::vector<std::string> errors;
};

// The motion with the switch in its way tripping at `at` steps (none for 0).
Outcome move(const Motion &motion, std::int64_t at, sim::SimPanel &p, sim::SimInputs &machine)
{
    phases(p);
    motion.rig(p);
    machine.attach();
    if (at > 0)
        (motion.forward ? machine.forwardAt : machine.backwardAt) = at;
    p.loop.at(0, [&] { motion.start(p); });
    runUntil(p, 2000);
    return {p.motor.inputs().position(), p.loop.errors};
}

// The switch trips at every step of every motion: the motion ends right there, at once and for
// good (no step beyond it, the nested runs and the sequence included), with the rest written, ON
// unticked, the sequence's timers stopped, "&Avvia" disabled and one box; a motion away from the
// switch then goes, one towards it is refused with the same box.
TEST(Inputs, ALimitSwitchAtEveryStepOfEveryMotionEndsItThere)
{
    for (const Motion &motion : motions) {
        SCOPED_TRACE(motion.name);
        const InFolder folder;
        std::int64_t travel = 0;
        {
            sim::SimPanel p;
            sim::SimInputs machine(p.motor);
            const Outcome free = move(motion, 0, p, machine);
            EXPECT_THAT(free.errors, IsEmpty());
            travel = motion.forward ? free.position : -free.position;
            ASSERT_GT(travel, 8);
            ASSERT_LT(travel, 1000);
            EXPECT_GT(machine.reads, travel);
        }
        const char *box = motion.forward ? Forward : Backward;
        for (std::int64_t at = 1; at < travel; ++at) {
            SCOPED_TRACE(at);
            sim::SimPanel p;
            sim::SimInputs machine(p.motor);
            const Outcome hit = move(motion, at, p, machine);
            EXPECT_EQ(hit.position, motion.forward ? at : -at);
            EXPECT_THAT(hit.errors, ElementsAre(box));
            ASSERT_FALSE(p.host.writes.empty());
            const std::uint32_t last = p.host.writes.back().value;
            EXPECT_FALSE(p.CheckBox1.checked());
            EXPECT_FALSE(p.BitBtn1.enabled());
            EXPECT_FALSE(p.Timer1.enabled());
            EXPECT_FALSE(p.Timer2.enabled());
            EXPECT_FALSE(p.abil.checked());
            EXPECT_EQ(p.motor.continuous().depth(), 0);
            EXPECT_TRUE(p.motor.inputs().positionUncertain());
            // The rest, as "Azzera porta" writes it.
            p.loop.click(p.Button2);
            EXPECT_EQ(p.host.writes.back().value, last);
            if (at != travel / 2)
                continue;
            // Towards the switch: refused, nothing written.
            const std::size_t written = p.host.writes.size();
            p.Edit8.setText("3");
            p.loop.click(motion.forward ? p.Button3 : p.Button4);
            EXPECT_EQ(p.host.writes.size(), written);
            EXPECT_THAT(p.loop.errors, ElementsAre(box, box));
            // Away from it: three steps.
            p.loop.at(p.loop.now() + 1,
                      [&] { p.loop.click(motion.forward ? p.Button4 : p.Button3); });
            p.loop.runFor(500);
            EXPECT_EQ(p.motor.inputs().position(), motion.forward ? at - 3 : 3 - at);
            EXPECT_THAT(p.loop.errors, ElementsAre(box, box));
        }
    }
}

// The emergency stop ends every motion whatever its direction, and refuses every motion until it
// is released and "Azzera porta" is pressed; a read that fails does the same, with its reason.
TEST(Inputs, TheEmergencyStopAndABrokenReadHoldUntilAcknowledged)
{
    for (const bool broken : {false, true}) {
        for (const Motion &motion : motions) {
            SCOPED_TRACE(testing::Message() << motion.name << (broken ? ", broken read" : ""));
            const InFolder folder;
            sim::SimPanel p;
            sim::SimInputs machine(p.motor);
            phases(p);
            motion.rig(p);
            machine.attach();
            p.loop.at(0, [&] { motion.start(p); });
            bool &line = broken ? machine.broken : machine.emergency;
            std::int64_t stoppedAt = 0;
            p.loop.at(77, [&] {
                line = true;
                stoppedAt = p.motor.inputs().position();
            });
            runUntil(p, 2000);
            const std::string box =
                broken
                    ? "Ingressi non leggibili (la lettura della porta non riesce): motore fermato"
                    : Emergency;
            EXPECT_THAT(p.loop.errors, ElementsAre(box));
            // At most the step under way when the line changed.
            EXPECT_LE(std::abs(p.motor.inputs().position() - stoppedAt), 1);
            EXPECT_TRUE(p.motor.inputs().emergencyHolds());
            const std::uint32_t last = p.host.writes.back().value;
            p.loop.click(p.Button2);
            EXPECT_EQ(p.host.writes.back().value, last);
            // Still held: refused with the reason, whatever the way.
            p.Edit8.setText("2");
            const std::size_t written = p.host.writes.size();
            p.loop.click(p.Button3);
            p.loop.click(p.Button4);
            EXPECT_EQ(p.host.writes.size(), written);
            EXPECT_THAT(p.loop.errors, ElementsAre(box, box, box));
            // Released, but not yet acknowledged.
            // Released for the debounce time, as the window's reads between motions see it.
            line = false;
            p.motor.pollInputs();
            p.loop.runFor(10);
            p.loop.click(p.Button3);
            EXPECT_EQ(p.host.writes.size(), written);
            EXPECT_EQ(p.loop.errors.back(), Acknowledge);
            p.loop.click(p.Button2);
            EXPECT_FALSE(p.motor.inputs().emergencyHolds());
            const std::int64_t before = p.motor.inputs().position();
            p.loop.at(p.loop.now() + 1, [&] { p.loop.click(p.Button3); });
            p.loop.runFor(200);
            EXPECT_EQ(p.motor.inputs().position(), before + 2);
            EXPECT_EQ(p.loop.errors.size(), 4u);
        }
    }
}

// Without [Ingressi], lines or none, the panel reads nothing and writes exactly what it wrote
// before the switches existed.
TEST(Inputs, WithoutTheSectionNothingIsReadAndNothingChanges)
{
    for (const Motion &motion : motions) {
        SCOPED_TRACE(motion.name);
        const InFolder folder;
        std::vector<platform::test::PortWrite> reference;
        {
            sim::SimPanel p;
            phases(p);
            motion.rig(p);
            p.loop.at(0, [&] { motion.start(p); });
            runUntil(p, 2000);
            reference = p.host.writes;
        }
        sim::SimPanel p;
        sim::SimInputs machine(p.motor);
        machine.forwardAt = 1;
        machine.backwardAt = 1;
        machine.emergency = true;
        phases(p);
        motion.rig(p);
        p.motor.setInputLines(&machine);
        p.loop.at(0, [&] { motion.start(p); });
        runUntil(p, 2000);
        EXPECT_EQ(machine.reads, 0);
        EXPECT_THAT(p.loop.errors, IsEmpty());
        ASSERT_EQ(p.host.writes.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(p.host.writes[i].value, reference[i].value) << i;
            EXPECT_EQ(p.host.writes[i].time, reference[i].time) << i;
        }
    }
}

} // namespace inputs_test

namespace inputs_test {

// On a pump that waits for a whole pause at once (the window's grid), the switches are still read
// at every unit: a switch that trips in the middle of a long pause stops the motor within a unit.
TEST(Inputs, ASwitchIsHeardWithinAUnitOfALongPause)
{
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "on the grid" : "unit by unit");
        sim::SimPanel p;
        p.loop.pausesOnGrid = grid;
        phases(p);
        p.Edit7.setText("50");
        constexpr std::uint64_t TripNs = 123'400'000;
        struct Timed final : motion::InputLines
        {
            sim::SimLoop &loop;
            explicit Timed(sim::SimLoop &l)
                : loop(l)
            {}
            std::optional<std::uint8_t> read() override
            {
                return loop.nowNs() >= TripNs ? std::uint8_t(1u << 5) : std::uint8_t(0);
            }
        } line(p.loop);
        p.motor.setInputConfig(sim::SimInputs::config());
        p.motor.setInputLines(&line);
        p.loop.at(0, [&p] {
            p.loop.tick(p.CheckBox1);
            p.loop.click(p.BitBtn1);
        });
        runUntil(p, 1000);
        const auto writes = p.writesNs();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().second, 0u);
        EXPECT_GE(writes.back().first, TripNs);
        EXPECT_LE(writes.back().first, TripNs + sim::SimLoop::MillisecondNs);
        EXPECT_THAT(p.loop.errors, ElementsAre(Forward));
    }
}

} // namespace inputs_test
