// SPDX-License-Identifier: GPL-3.0-or-later
// Motion refused for a reason, the rest written at start for a STEP/DIR driver's enable, and a
// STEP/DIR rig that reads no pattern field.
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace motion_refusal {

using testing::ElementsAre;
using testing::IsEmpty;
using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

platform::Text reason()
{
    return platform::Text(MORADEL_TEXT("Test", "Sezione [%1] errata: nessun movimento"),
                          {platform::TextArg::Name("Uscita")});
}
constexpr const char *ReasonItalian = "Sezione [Uscita] errata: nessun movimento";

void phases(sim::SimPanel &p)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit7.setText("10");
    p.Edit5.setText("10");
    p.Edit8.setText("5");
}

platform::OutputConfig stepDir(int enable = 2)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {.step = 0, .dir = 1, .enable = enable, .enableActiveLow = true};
    return config;
}

platform::MotorConfig ramped()
{
    platform::MotorConfig config;
    config.acceleration = 2000;
    config.deceleration = 2000;
    return config;
}

struct Entry
{
    const char *name;
    std::function<void(sim::SimPanel &)> press;
};

const Entry entries[] = {
    {"&Avvia",
     [](sim::SimPanel &p) {
         p.loop.tick(p.CheckBox1);
         p.loop.click(p.BitBtn1);
     }},
    {"+", [](sim::SimPanel &p) { p.loop.click(p.Button3); }},
    {"-", [](sim::SimPanel &p) { p.loop.click(p.Button4); }},
    {"the sequence's Avvia",
     [](sim::SimPanel &p) {
         p.Memo1.setText("START 100 10\r\n");
         p.BitBtn7.setEnabled(true);
         p.loop.click(p.BitBtn7);
     }},
    // The first line waits; the tick's START line is refused and the sequence halts on it.
    {"a START line from a tick",
     [](sim::SimPanel &p) {
         p.motor.allowMotion();
         p.Memo1.setText("STOP 10\r\nSTART 100 10\r\n");
         p.BitBtn7.setEnabled(true);
         p.loop.click(p.BitBtn7);
         p.motor.refuseMotion(reason());
     }},
};

// Refused, every way of moving writes nothing and shows the reason; "Azzera porta" still writes
// its 0. In every mode and pacing.
TEST(MotionRefusal, EveryMotionWritesNothingAndShowsTheReason)
{
    for (const bool ramp : {false, true}) {
        for (const bool stepDirRig : {false, true}) {
            for (const Entry &entry : entries) {
                SCOPED_TRACE(testing::Message() << entry.name << (ramp ? ", ramped" : "")
                                                << (stepDirRig ? ", STEP/DIR" : ""));
                const support::TempDir folder;
                const auto previous = std::filesystem::current_path();
                std::filesystem::current_path(folder.path());
                {
                    sim::SimPanel p;
                    phases(p);
                    if (stepDirRig)
                        p.setOutput(stepDir());
                    if (ramp)
                        p.motor.setMotorConfig(ramped());
                    p.motor.refuseMotion(reason());
                    p.loop.at(0, [&p, &entry] { entry.press(p); });
                    p.loop.runUntil(500);
                    EXPECT_THAT(p.host.writes, IsEmpty());
                    EXPECT_THAT(p.loop.errors, ElementsAre(ReasonItalian));
                    EXPECT_EQ(p.Edit9.text(), "0");
                    EXPECT_EQ(p.motor.continuous().depth(), 0);
                    p.loop.click(p.Button2);
                    EXPECT_EQ(p.host.writes.size(), 1u);
                }
                std::filesystem::current_path(previous);
            }
        }
    }
}

// A refusal that comes while a motion runs (the reason may change at any time) ends it at its
// next pause with the rest; once allowed again, the panel moves as before.
TEST(MotionRefusal, ARefusalDuringAMotionEndsItWithTheRest)
{
    struct Case
    {
        const char *name;
        bool ramp;
        std::function<void(sim::SimPanel &)> start;
        Writes writes;
    };
    const auto run = [](sim::SimPanel &p) {
        p.loop.tick(p.CheckBox1);
        p.loop.click(p.BitBtn1);
    };
    const auto plus = [](sim::SimPanel &p) { p.loop.click(p.Button3); };
    const Case cases[] = {
        {"a run", false, run, {{0, 1}, {10, 2}, {20, 4}, {30, 0}}},
        {"a step run", false, plus, {{0, 2}, {10, 4}, {20, 8}, {30, 0}}},
        // The first step from rest takes sqrt(2/a), 31.6 ms: the refusal comes inside its pause.
        {"a ramped run", true, run, {{0, 1}, {31, 0}}},
        {"a ramped step run", true, plus, {{0, 2}, {31, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPanel p;
        phases(p);
        if (c.ramp)
            p.motor.setMotorConfig(ramped());
        p.loop.at(0, [&p, &c] { c.start(p); });
        p.loop.at(25, [&p] { p.motor.refuseMotion(reason()); });
        p.loop.runUntil(500);
        EXPECT_EQ(p.writes(), c.writes);
        EXPECT_THAT(p.loop.errors, IsEmpty());
        EXPECT_EQ(p.motor.continuous().depth(), 0);
        EXPECT_EQ(p.motor.currentRate(), 0);

        p.motor.allowMotion();
        p.host.clearRecord();
        p.Edit8.setText("1");
        p.loop.click(p.Button3);
        EXPECT_EQ(p.host.writes.size(), 1u);
        EXPECT_THAT(p.loop.errors, IsEmpty());
    }
}

// Once the driver has started, a STEP/DIR rig with an enable line gets the rest (the driver
// disabled, DIR low); every other rig gets nothing, as the panel writes nothing at start.
TEST(WriteRestAtStart, OnlyAStepDirDriverWithAnEnableIsDisabled)
{
    struct Case
    {
        const char *name;
        std::function<void(sim::SimPanel &)> setUp;
        Writes writes;
    };
    const Case cases[] = {
        {"STEP/DIR, enable active low",
         [](sim::SimPanel &p) { p.setOutput(stepDir()); },
         {{0, 0x04}}},
        {"STEP/DIR, enable active high",
         [](sim::SimPanel &p) {
             platform::OutputConfig config = stepDir();
             config.lines.enableActiveLow = false;
             p.setOutput(config);
         },
         {{0, 0x00}}},
        {"STEP/DIR without an enable",
         [](sim::SimPanel &p) { p.setOutput(stepDir(platform::NoLine)); },
         {}},
        {"the four phases", [](sim::SimPanel &) {}, {}},
        {"half steps",
         [](sim::SimPanel &p) {
             platform::OutputConfig config;
             config.mode = platform::OutputMode::HalfSteps;
             p.setOutput(config);
         },
         {}},
        {"a port text that does not convert",
         [](sim::SimPanel &p) {
             p.setOutput(stepDir());
             p.ePort.setText("G");
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPanel p;
        c.setUp(p);
        p.motor.writeRestAtStart();
        EXPECT_EQ(p.writes(), c.writes);
        for (const auto &write : p.host.writes)
            EXPECT_EQ(write.port, 0x378u);
    }
    // The first step then wakes the driver as after any rest.
    sim::SimPanel p;
    p.setOutput(stepDir());
    p.motor.writeRestAtStart();
    p.loop.click(p.Button3);
    EXPECT_EQ(p.writes().at(1).second, 0x02u); // DIR forward, enabled
}

// A STEP/DIR rig reads no pattern field: a field that does not convert changes nothing, for a
// run as for "+" and "-"; with phases, "+" reports it and a run steps past it without a word.
TEST(StepDirPatterns, NoPatternFieldIsRead)
{
    for (const bool stepDirRig : {true, false}) {
        SCOPED_TRACE(stepDirRig ? "STEP/DIR" : "phases");
        sim::SimPanel p;
        phases(p);
        if (stepDirRig)
            p.setOutput(stepDir());
        p.Edit1.setText("G");
        p.Edit8.setText("2");
        p.loop.at(0, [&p] { p.loop.click(p.Button3); });
        p.loop.at(50, [&p] { p.loop.click(p.Button4); });
        p.loop.at(100, [&p] { p.loop.tick(p.CheckBox1); });
        p.loop.at(100, [&p] { p.loop.click(p.BitBtn1); });
        p.loop.at(150, [&p] { p.loop.click(p.BitBtn3); });
        p.loop.runUntil(300);
        if (stepDirRig) {
            EXPECT_THAT(p.loop.errors, IsEmpty());
            // Two steps each way, and six of the run (the one after "&STOP" among them): each a
            // STEP pulse.
            std::size_t pulses = 0;
            for (const auto &write : p.host.writes)
                pulses += (write.value & 0x01) != 0;
            EXPECT_EQ(pulses, 10u);
            EXPECT_EQ(p.Edit9.text(), "0");
        } else {
            EXPECT_THAT(p.loop.errors, ElementsAre("'$G' is not a valid integer value",
                                                   "'$G' is not a valid integer value"));
            // The run's first phase fails every cycle: a pause of one unit, and no write.
            EXPECT_THAT(p.host.writes, ElementsAre(platform::test::PortWrite{0x378, 0, 0}));
        }
    }
}

} // namespace motion_refusal
