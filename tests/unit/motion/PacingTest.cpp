// SPDX-License-Identifier: GPL-3.0-or-later
// The motor's speed across nested motions, with the rig's ramp: every step's interval, and the
// acceleration that two consecutive intervals imply.
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pacing_test {

constexpr double A = 2000;     // steps/s²
constexpr double Cruise = 500; // steps/s: a delay of 2 units of 1 ms

platform::MotorConfig ramp(platform::StopMode stop = platform::StopMode::Immediate)
{
    platform::MotorConfig config;
    config.acceleration = A;
    config.deceleration = A;
    config.stop = stop;
    return config;
}

struct Rig : sim::SimPanel
{
    explicit Rig(const platform::MotorConfig &config, bool messagesAtOnce = false)
    {
        loop.messagesAtOnce = messagesAtOnce;
        Edit1.setText("01");
        Edit2.setText("02");
        Edit3.setText("04");
        Edit4.setText("08");
        Edit5.setText("2");
        Edit7.setText("2");
        loop.pausesOnGrid = true;
        motor.setMotorConfig(config);
    }
    // The times of the phases written (not the rest), in seconds, and their values.
    std::vector<double> times() const
    {
        std::vector<double> t;
        for (const auto &[ns, value] : writesNs())
            if (value != 0)
                t.push_back(double(ns) / 1e9);
        return t;
    }
    std::vector<std::uint32_t> values() const
    {
        std::vector<std::uint32_t> v;
        for (const auto &[ns, value] : writesNs())
            if (value != 0)
                v.push_back(value);
        return v;
    }
};

// Each step's speed is the inverse of its interval; between two steps the speed may change no
// faster than the limit allows (with 2% for the integration over a step), and no step is shorter
// than the cruise's.
void expectWithinTheRamp(const std::vector<double> &t, double limit, double cruise)
{
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i] - t[i - 1], 1 / cruise * 0.999) << "step " << i;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const double v1 = 1 / (t[i - 1] - t[i - 2]);
        const double v2 = 1 / (t[i] - t[i - 1]);
        const double dt = (t[i] - t[i - 2]) / 2;
        EXPECT_LE(std::abs(v2 - v1) / dt, limit * 1.02)
            << "step " << i << ": " << 1 / v1 * 1e3 << " ms then " << 1 / v2 * 1e3 << " ms";
    }
}

// Every phase written is the next of 01 02 04 08 after the one before: the field never jumps.
void expectNoPhaseJump(const std::vector<std::uint32_t> &values)
{
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::uint32_t next = values[i - 1] == 8 ? 1 : values[i - 1] << 1;
        EXPECT_EQ(values[i], next) << "phase " << i;
    }
}

// Messages are handled at the end of the unit or step under way, or, as the window's pump handles
// them, at once: a motion that takes over inside a step then waits for that step to be due.
const bool MessagesAtOnce[] = {false, true};

TEST(Pacing, ASecondPlusDuringARampedPlusGoesOnFromTheMotorsSpeed)
{
    for (const bool atOnce : MessagesAtOnce) {
        SCOPED_TRACE(atOnce ? "messages at once" : "messages at the step's end");
        Rig p(ramp(), atOnce);
        p.Edit8.setText("200");
        p.loop.at(0, [&p] { p.loop.click(p.Button3); });
        p.loop.at(250, [&p] {
            p.Edit8.setText("40");
            p.loop.click(p.Button3);
            p.Edit8.setText("200");
        });
        p.loop.runUntil(3000);
        expectWithinTheRamp(p.times(), A, Cruise);
        expectNoPhaseJump(p.values());
        EXPECT_EQ(p.times().size(), 240u);
        // Shown: the phase the outer move wrote last.
        EXPECT_EQ(p.Edit9.text(), std::to_string(p.values().size() % 4));
    }
}

TEST(Pacing, APlusDuringARampedRunGoesOnFromTheMotorsSpeed)
{
    for (const bool atOnce : MessagesAtOnce) {
        SCOPED_TRACE(atOnce ? "messages at once" : "messages at the step's end");
        Rig p(ramp(), atOnce);
        p.loop.tick(p.CheckBox1);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
        p.Edit8.setText("30");
        p.loop.at(500, [&p] { p.loop.click(p.Button3); });
        p.loop.at(1500, [&p] { p.loop.click(p.BitBtn3); });
        p.loop.runUntil(2000);
        expectWithinTheRamp(p.times(), A, Cruise);
        expectNoPhaseJump(p.values());
    }
}

TEST(Pacing, AStartLineTakingOverARunningStartLineKeepsTheSpeed)
{
    const support::TempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    for (const bool atOnce : MessagesAtOnce) {
        SCOPED_TRACE(atOnce ? "messages at once" : "messages at the step's end");
        Rig p(ramp(), atOnce);
        p.Memo1.setText("STOP 10\r\nSTART 500 2\r\nSTART 500 2\r\nSTOP 10\r\n");
        p.BitBtn7.setEnabled(true);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn7); });
        p.loop.runUntil(3000);
        EXPECT_EQ(p.motor.continuous().depth(), 0);
        // The second line's run turns the motor until the third line's takes over.
        EXPECT_GT(p.times().size(), 300u);
        expectWithinTheRamp(p.times(), A, Cruise);
        expectNoPhaseJump(p.values());
    }
    std::filesystem::current_path(previous);
}

// With a ramped stop under way, a run asked for (the handler of "&Avvia", which the stop has
// disabled) finds ON unticked and writes nothing: the rest is the last thing the motor gets.
TEST(Pacing, AvviaDuringARampedStopLeavesTheRestLast)
{
    Rig p(ramp(platform::StopMode::Ramp));
    p.loop.tick(p.CheckBox1);
    p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
    p.loop.at(300, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.at(320, [&p] { p.motor.continuous().btnAvviaClick(); });
    p.loop.runUntil(1000);
    const auto writes = p.writesNs();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().second, 0u);
    EXPECT_EQ(
        std::count_if(writes.begin(), writes.end(), [](const auto &w) { return w.second == 0; }),
        1);
    expectWithinTheRamp(p.times(), A, Cruise);
    EXPECT_EQ(p.motor.continuous().depth(), 0);
    EXPECT_FALSE(p.BitBtn1.enabled());
}

// A close during a ramped stop waits for it: the motor slows down at the limit, every pause run
// out, and the program ends once the rest is written.
TEST(Pacing, ACloseDuringARampedStopLetsTheRampFinish)
{
    for (const std::uint64_t closeAt : {300u, 301u, 350u}) {
        SCOPED_TRACE(closeAt);
        Rig p(ramp(platform::StopMode::Ramp));
        p.loop.tick(p.CheckBox1);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
        p.loop.at(300, [&p] { p.loop.click(p.BitBtn3); });
        p.loop.at(closeAt, [&p] { p.loop.closeWindow(); });
        p.loop.runUntil(1000);
        const auto writes = p.writesNs();
        ASSERT_EQ(writes.back().second, 0u);
        const std::vector<double> t = p.times();
        // 500²/(2·2000) = 62.5 steps down, landed on 63, the rest at the end of the last.
        std::size_t from = 0;
        while (from < t.size() && t[from] < 0.300)
            ++from;
        EXPECT_EQ(t.size() - from, 63u);
        expectWithinTheRamp(t, A, Cruise);
        EXPECT_TRUE(p.loop.closed);
        EXPECT_EQ(p.loop.closedAt, writes.back().first / sim::SimLoop::MillisecondNs);
        EXPECT_GT(p.loop.closedAt, 400u);
    }
}

// A larger "N° passi" typed during a ramped "+" extends the move: every step within the ramp,
// none without its pause, and the move lands on its last step.
TEST(Pacing, ALargerNTypedDuringARampedPlusExtendsTheMove)
{
    Rig p(ramp());
    p.Edit8.setText("10");
    p.loop.at(0, [&p] { p.loop.click(p.Button3); });
    p.loop.at(20, [&p] { p.loop.type(p.Edit8, "60"); });
    p.loop.runUntil(3000);
    const std::vector<double> t = p.times();
    ASSERT_EQ(t.size(), 60u);
    expectWithinTheRamp(t, A, Cruise);
    EXPECT_EQ(p.Edit9.text(), "0");
    EXPECT_EQ(p.motor.currentRate(), 0);
}

// "&STOP" with ON ticked and no run under way writes the rest at once, ramped stop or not, and
// leaves nothing of a stop behind: the next run's untick writes its rest at once too.
TEST(Pacing, StopWithoutARunWritesTheRestAndLeavesNoStopBehind)
{
    Rig p(ramp(platform::StopMode::Ramp));
    p.Edit9.setText("2");
    p.loop.at(0, [&p] { p.loop.click(p.Button3); }); // leaves 08 on the port
    p.loop.at(100, [&p] { p.loop.tick(p.CheckBox1); });
    p.loop.at(110, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.at(200, [&p] { p.loop.tick(p.CheckBox1); });
    p.loop.at(200, [&p] { p.loop.click(p.BitBtn1); });
    p.loop.at(400, [&p] { p.loop.untick(p.CheckBox1); });
    p.loop.runUntil(1000);
    const auto writes = p.writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0], (std::pair<std::uint64_t, std::uint32_t>{0, 0x08}));
    EXPECT_EQ(writes[1], (std::pair<std::uint64_t, std::uint32_t>{110, 0}));
    std::size_t rest = 2;
    while (rest < writes.size() && writes[rest].second != 0)
        ++rest;
    ASSERT_LT(rest, writes.size());
    EXPECT_NEAR(double(writes[rest].first), 400, 2);
    // At most the phase whose pause was under way, as without a ramp.
    EXPECT_LE(writes.size() - rest, 2u);
    EXPECT_EQ(p.motor.continuous().depth(), 0);
}

} // namespace pacing_test
