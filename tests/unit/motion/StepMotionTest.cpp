// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/StepMotion.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Distinct phase values: phase index d is written as Values[d].
constexpr std::uint32_t Values[4] = {0x11, 0x22, 0x44, 0x88};

// The phase fields hold, as hexadecimal text, the same numbers as Values, so a written value leads
// back to its phase index.
struct StepPanel : sim::SimPanel
{
    StepPanel()
    {
        Edit1.setText("11");
        Edit2.setText("22");
        Edit3.setText("44");
        Edit4.setText("88");
    }

    // Looks each write up in Values, in the order written. A value found nowhere gives -1 instead
    // of being dropped, so it fails the comparison and the length still equals the number of
    // writes.
    std::vector<int> phasesWritten() const
    {
        std::vector<int> out;
        for (const auto &write : host.writes) {
            int phase = -1;
            for (int d = 0; d < 4; ++d) {
                if (write.value == Values[d])
                    phase = d;
            }
            out.push_back(phase);
        }
        return out;
    }
};

} // namespace

TEST(StepMotion, StepsFromTheCurrentPhaseInPasses)
{
    struct Case
    {
        bool forward;
        const char *before;
        const char *n;
        std::vector<int> written;
        const char *after;
    };
    // Phases wrap modulo 4 both ways: forward from 2 with N 6 ends at (2 + 6) mod 4 = 0, and
    // backward from 1 with N 6 goes 0, 3, 2, 1, 0, 3. An N of zero or below writes nothing and
    // leaves the shown phase alone.
    const Case cases[] = {
        {true, "0", "1", {1}, "1"},
        {true, "0", "4", {1, 2, 3, 0}, "0"},
        {true, "2", "6", {3, 0, 1, 2, 3, 0}, "0"},
        {true, "3", "2", {0, 1}, "1"},
        {true, "1", "9", {2, 3, 0, 1, 2, 3, 0, 1, 2}, "2"},
        {false, "0", "1", {3}, "3"},
        {false, "2", "3", {1, 0, 3}, "3"},
        {false, "3", "5", {2, 1, 0, 3, 2}, "2"},
        {false, "1", "6", {0, 3, 2, 1, 0, 3}, "3"},
        {true, "2", "0", {}, "2"},
        {false, "2", "-7", {}, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.forward ? "+" : "-") + " from " + c.before + ", N " + c.n);
        StepPanel p;
        p.Edit9.setText(c.before);
        p.Edit8.setText(c.n);
        p.loop.click(c.forward ? p.Button3 : p.Button4);
        EXPECT_EQ(p.phasesWritten(), c.written);
        EXPECT_EQ(p.Edit9.text(), c.after);
        // One step per pause of Edit5, the priority raised after each.
        for (std::size_t i = 0; i < p.host.writes.size(); ++i)
            EXPECT_EQ(p.host.writes[i].time, i);
        EXPECT_EQ(p.host.prioritiesAfterWrites.size(), c.written.size());
        EXPECT_THAT(p.loop.errors, IsEmpty());
    }
}

// N is left as the window starts with it, and each click makes one step. The second Minus, from
// phase 0, wraps to 3.
TEST(StepMotion, InitialWindowPlusThenMinusTwice)
{
    StepPanel p;
    p.loop.click(p.Button3);
    EXPECT_EQ(p.Edit9.text(), "1");
    p.loop.click(p.Button4);
    EXPECT_EQ(p.Edit9.text(), "0");
    p.loop.click(p.Button4);
    EXPECT_EQ(p.Edit9.text(), "3");
    EXPECT_THAT(p.phasesWritten(), ElementsAre(1, 0, 3));
    for (const auto &write : p.host.writes)
        EXPECT_EQ(write.port, 0x378u);
}

TEST(StepMotion, NewNTakesEffectWhenThePassEnds)
{
    struct Case
    {
        const char *n;
        const char *typed;
        std::vector<int> written;
        const char *after;
        std::vector<std::string> errors;
    };
    // Forward from 0, a full first pass is 1, 2, 3 and later passes run from 0 to 3. With 100
    // changed to 2, three steps are already made when the pass ends, so the run stops there. With
    // 2 changed to 10, the first 2 steps and two passes of 4 make up the 10.
    const Case cases[] = {
        {"100", "2", {1, 2, 3}, "3", {}},
        // The first pass was planned for 2 steps; the passes after it start at phase 0.
        {"2", "10", {1, 2, 0, 1, 2, 3, 0, 1, 2, 3}, "3", {}},
        {"100", "abc", {1, 2, 3}, "3", {"'abc' is not a valid integer value"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        StepPanel p;
        p.Edit5.setText("10");
        p.Edit8.setText(c.n);
        // Both actions are queued before the loop runs, so the typing at 5 falls inside the first
        // pause, from 0 to 10.
        p.loop.at(0, [&] { p.loop.click(p.Button3); });
        p.loop.at(5, [&] { p.loop.type(p.Edit8, c.typed); });
        p.loop.runUntil(1000);
        EXPECT_EQ(p.phasesWritten(), c.written);
        EXPECT_EQ(p.Edit9.text(), c.after);
        EXPECT_EQ(p.loop.errors, c.errors);
    }
}

TEST(StepMotion, ConversionFailures)
{
    struct Case
    {
        const char *name;
        const char *field;
        const char *text;
        std::vector<int> written;
        std::size_t priorities;
        std::string error;
    };
    const Case cases[] = {
        {"N", "Edit8", "1x", {}, 0, "'1x' is not a valid integer value"},
        {"a phase", "Edit3", "4G", {}, 0, "'$4G' is not a valid integer value"},
        // The phases are converted even when no step is to be made.
        {"a phase with N of 0", "Edit3+N0", "ZZ", {}, 0, "'$ZZ' is not a valid integer value"},
        // The first value is written; the run ends before its pause.
        {"the step delay", "Edit5", "1 ", {1}, 0, "'1 ' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StepPanel p;
        p.Edit8.setText("3");
        const std::string field = c.field;
        if (field == "Edit8")
            p.Edit8.setText(c.text);
        // The prefix also matches Edit3+N0, which needs this bad phase text as well as the N of 0
        // set below.
        if (field.starts_with("Edit3"))
            p.Edit3.setText(c.text);
        if (field == "Edit3+N0")
            p.Edit8.setText("0");
        if (field == "Edit5")
            p.Edit5.setText(c.text);
        p.loop.click(p.Button3);
        EXPECT_EQ(p.phasesWritten(), c.written);
        // The shown phase stays 0 even in the step delay case, where phase 1 has already been
        // written.
        EXPECT_EQ(p.Edit9.text(), "0");
        EXPECT_EQ(p.host.priorities.size(), c.priorities);
        EXPECT_THAT(p.loop.errors, ElementsAre(c.error));
    }
}

TEST(StepMotion, PortThatDoesNotConvertStepsOnPortZeroWithoutAWord)
{
    StepPanel p;
    p.ePort.setText("");
    p.Edit8.setText("2");
    p.loop.click(p.Button4);
    // Asserted before the loop, which would pass on an empty list.
    ASSERT_EQ(p.host.writes.size(), 2u);
    for (const auto &write : p.host.writes)
        EXPECT_EQ(write.port, 0u);
    EXPECT_THAT(p.loop.errors, IsEmpty());
}

TEST(StepMotion, NestedRunCompletesInsideThePauseAndTheOuterGoesOnFromItsOwnPlace)
{
    StepPanel p;
    p.Edit5.setText("10");
    p.Edit8.setText("4");
    p.loop.at(0, [&] { p.loop.click(p.Button4); }); // phases 3, 2, 1, 0 from phase 0
    // The outer run has written phase 3 at 0 and is pausing until 10. The nested step at 5 pauses
    // until 15, so the outer run's second write comes at 20. Its pass of 4 was planned before N
    // became 1, so it still makes the remaining three steps.
    p.loop.at(5, [&] {
        p.Edit1.setText("99");
        p.Edit8.setText("1");
        p.loop.click(p.Button4); // from the phase shown, still 0: phase 3
    });
    p.loop.runUntil(1000);
    // The nested run refilled the backward half: the outer run's phase 0 is the new Edit1.
    EXPECT_EQ(p.writes(), (Writes{{0, 0x88}, {5, 0x88}, {20, 0x44}, {30, 0x22}, {40, 0x99}}));
    // The outer run went on from its own place and ends showing its own last phase.
    EXPECT_EQ(p.Edit9.text(), "0");
}

TEST(StepMotion, WithoutADelayTheStepsFollowAtOnceAndTheWindowStaysResponsive)
{
    StepPanel p;
    p.Edit5.setText("0");
    p.Edit8.setText("2000000000");
    p.loop.at(0, [&] { p.loop.click(p.Button3); });
    p.loop.at(5, [&] { p.loop.type(p.Edit8, "7"); });
    p.loop.runUntil(1000);
    // Messages come every 20 ms of the steps' own time; the pass under way then finishes.
    const auto written = p.phasesWritten();
    // The lower bound shows that steps ran on between messages, the upper one that the typed 7
    // ended the run far short of 2000000000.
    EXPECT_GT(written.size(), 1000u);
    EXPECT_LT(written.size(), 100000u);
    EXPECT_EQ(p.Edit9.text(), std::to_string(written.back()));
    // Far more than 7 steps are made by then, so the run stops at the end of a pass, and a full
    // forward pass ends at phase 3.
    EXPECT_EQ(written.back(), 3);
    EXPECT_THAT(p.loop.errors, IsEmpty());
}
