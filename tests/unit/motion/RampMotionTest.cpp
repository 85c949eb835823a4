// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double A = 2000;     // steps/s²
constexpr double Target = 500; // steps/s: Edit6 = 2 at the slider's top, 1 ms units

platform::MotorConfig ramp(platform::StopMode stop = platform::StopMode::Immediate)
{
    platform::MotorConfig config;
    config.acceleration = A;
    config.deceleration = A;
    config.stop = stop;
    return config;
}

void setUp(sim::SimPanel &p, const platform::MotorConfig &config)
{
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    p.Edit5.setText("2");
    p.Edit7.setText("2");
    p.TrackBar1.setPosition(50);
    p.loop.pausesOnGrid = true;
    p.motor.setMotorConfig(config);
}

void run(sim::SimPanel &p)
{
    p.loop.tick(p.CheckBox1);
    p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
}

struct Steps
{
    std::vector<double> times; // s
    std::vector<std::uint32_t> values;
};

// The phases written, without the rest.
Steps steps(const sim::SimPanel &p)
{
    Steps s;
    for (const auto &[ns, value] : p.writesNs()) {
        if (value != 0) {
            s.times.push_back(double(ns) / 1e9);
            s.values.push_back(value);
        }
    }
    return s;
}

// The time from speed v to cover x steps at constant acceleration `rate` (negative: slowing
// down) until `target`, then at it.
double closedForm(double v, double target, double rate, double x)
{
    const double span = (target * target - v * v) / (2 * rate);
    if (x <= span) {
        const double root = std::sqrt(std::max(0.0, v * v + 2 * rate * x));
        return (root - v) / rate;
    }
    return (target - v) / rate + (x - span) / target;
}

// A deceleration lands on a whole step, a little gentler than the limit.
double landingRate(double v, double target, double limit)
{
    const double dv2 = v * v - target * target;
    return -dv2 / (2 * std::ceil(dv2 / (2 * limit) - 1e-9));
}

// Steps `from`+1 to `from`+count against the closed form, within 1% of the time since `from`.
void expectClosedForm(const Steps &s, std::size_t from, std::size_t count, double v, double target,
                      double rate)
{
    ASSERT_LT(from + count, s.times.size());
    for (std::size_t n = 1; n <= count; ++n) {
        const double expected = closedForm(v, target, rate, double(n));
        EXPECT_NEAR(s.times[from + n] - s.times[from], expected, expected * 0.01) << from + n;
    }
}

void expectNoStepFasterThan(const Steps &s, double rate)
{
    for (std::size_t i = 1; i < s.times.size(); ++i)
        EXPECT_GE(s.times[i] - s.times[i - 1], 1 / rate - 1e-9) << i;
}

std::size_t firstAtOrAfter(const Steps &s, double time)
{
    std::size_t i = 0;
    while (i < s.times.size() && s.times[i] < time)
        ++i;
    return i;
}

TEST(RampMotion, AStartFromRestFollowsTheClosedFormToItsRate)
{
    sim::SimPanel p;
    setUp(p, ramp());
    run(p);
    // The motor window's figures: the rate reached so far and the one the run heads for.
    std::pair<double, double> at100;
    p.loop.at(100, [&p, &at100] { at100 = {p.motor.currentRate(), p.motor.targetRate()}; });
    p.loop.at(500, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.runUntil(700);
    EXPECT_NEAR(at100.first, A * 0.1, A * 0.1 * 0.02);
    EXPECT_EQ(at100.second, Target);
    EXPECT_EQ(p.motor.currentRate(), 0);
    EXPECT_EQ(p.motor.targetRate(), 0);
    const Steps s = steps(p);
    EXPECT_DOUBLE_EQ(s.times[0], 0);
    // The n-th step after the first at sqrt(2n/a) until 500 steps/s, then every 2 ms.
    expectClosedForm(s, 0, 150, 0, Target, A);
    EXPECT_NEAR(s.times[1], std::sqrt(2 / A), 1e-6);
    expectNoStepFasterThan(s, Target);
    EXPECT_TRUE(p.loop.errors.empty());
}

TEST(RampMotion, ASliderMoveIsANewTargetReachedAtTheLimit)
{
    sim::SimPanel p;
    setUp(p, ramp());
    run(p);
    p.loop.at(300, [&p] { p.loop.moveSlider(p.TrackBar1, 49); }); // 250 steps/s
    p.loop.at(700, [&p] { p.loop.moveSlider(p.TrackBar1, 50); });
    p.loop.at(1200, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.runUntil(1400);
    const Steps s = steps(p);
    const std::size_t down = firstAtOrAfter(s, 0.300);
    expectClosedForm(s, down, 80, Target, 250, landingRate(Target, 250, A));
    const std::size_t up = firstAtOrAfter(s, 0.700);
    expectClosedForm(s, up, 100, 250, Target, A);
    expectNoStepFasterThan(s, Target);
}

TEST(RampMotion, InvertiMotoSlowsToRestTurnsAndAcceleratesAgain)
{
    sim::SimPanel p;
    setUp(p, ramp());
    run(p);
    p.loop.at(300, [&p] { p.loop.tick(p.CheckBox2); });
    p.loop.at(1300, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.runUntil(1500);
    const Steps s = steps(p);
    const std::size_t w = firstAtOrAfter(s, 0.300);
    // 500²/(2·2000) = 62.5 steps, landed on 63.
    const double rate = landingRate(Target, 0, A);
    for (std::size_t n = 1; n <= 63; ++n) {
        const double expected =
            (Target - std::sqrt(Target * Target + 2 * rate * double(n))) / -rate;
        EXPECT_NEAR(s.times[w + n] - s.times[w], expected, expected * 0.01) << n;
    }
    // At rest the cycle ends with steps from rest, then the reversed order starts from rest.
    std::size_t turn = w + 64;
    while (turn < s.values.size() && s.values[turn] != s.values[turn - 1])
        ++turn;
    ASSERT_LT(turn, s.values.size());
    EXPECT_LE(turn - (w + 63), 4u);
    for (std::size_t i = w + 63; i < turn; ++i)
        EXPECT_NEAR(s.times[i + 1] - s.times[i], std::sqrt(2 / A), 1e-6);
    EXPECT_EQ(s.values[turn], 8u);
    EXPECT_EQ(s.values[turn + 1], 4u);
    expectClosedForm(s, turn, 150, 0, Target, A);
    expectNoStepFasterThan(s, Target);
}

TEST(RampMotion, PlusAndMinusMoveExactlyNStepsOnATrapezoid)
{
    for (const bool forward : {true, false}) {
        for (const int n : {1, 2, 10, 1000}) {
            SCOPED_TRACE(n);
            SCOPED_TRACE(forward ? "+" : "-");
            sim::SimPanel p;
            setUp(p, ramp());
            p.Edit8.setText(std::to_string(n));
            p.loop.at(0, [&p, forward] { p.loop.click(forward ? p.Button3 : p.Button4); });
            p.loop.runUntil(5000);
            const Steps s = steps(p);
            ASSERT_EQ(s.times.size(), std::size_t(n));
            // Up over min(62.5, n/2) steps, cruise, and down the same: symmetric at a = d.
            const double half = std::min(62.5, n / 2.0);
            const double peak = std::sqrt(2 * A * half);
            for (int k = 1; k < n; ++k) {
                double expected = 0;
                if (k <= half)
                    expected = std::sqrt(2 * k / A);
                else if (k <= n - half)
                    expected = peak / A + (k - half) / peak;
                else
                    expected = 2 * peak / A + (n - 2 * half) / peak - std::sqrt(2 * (n - k) / A);
                EXPECT_NEAR(s.times[std::size_t(k)], expected, expected * 0.01) << k;
            }
            expectNoStepFasterThan(s, Target);
            EXPECT_EQ(p.Edit9.text(), std::to_string(forward ? n % 4 : (4 - n % 4) % 4));
        }
    }
}

TEST(RampMotion, ARampedStopSlowsDownThenWritesTheRest)
{
    sim::SimPanel p;
    setUp(p, ramp(platform::StopMode::Ramp));
    run(p);
    bool onAtPress = true;
    p.loop.at(300, [&p, &onAtPress] {
        p.loop.click(p.BitBtn3);
        onAtPress = p.CheckBox1.checked();
    });
    p.loop.runUntil(1000);
    EXPECT_FALSE(onAtPress);
    const Steps s = steps(p);
    const std::size_t w = firstAtOrAfter(s, 0.300);
    // 63 steps down from 500 steps/s: the phases after w, then the rest at the end of the last.
    ASSERT_EQ(s.times.size(), w + 63);
    const auto all = p.writesNs();
    ASSERT_EQ(all.back().second, 0u);
    const double rest = double(all.back().first) / 1e9 - s.times[w];
    EXPECT_NEAR(rest, 2 * 63 / Target, 2 * 63 / Target * 0.01);
    const double rate = landingRate(Target, 0, A);
    for (std::size_t n = 1; n < 63; ++n) {
        const double expected =
            (Target - std::sqrt(Target * Target + 2 * rate * double(n))) / -rate;
        EXPECT_NEAR(s.times[w + n] - s.times[w], expected, expected * 0.01) << n;
    }
    expectNoStepFasterThan(s, Target);
    EXPECT_EQ(p.motor.continuous().depth(), 0);
}

TEST(RampMotion, ASequencesStartLineAcceleratesLikeARun)
{
    const support::TempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    {
        sim::SimPanel p;
        setUp(p, ramp());
        p.Memo1.setText("START 1000 2\r\nSTOP 2000\r\n");
        p.BitBtn7.setEnabled(true);
        p.BitBtn8.setEnabled(true);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn7); });
        // The run goes on until ON is unticked, then stops at once, as without a ramp.
        p.loop.at(1000, [&p] { p.loop.untick(p.CheckBox1); });
        p.loop.runUntil(3000);
        const Steps s = steps(p);
        expectClosedForm(s, 0, 150, 0, Target, A);
        expectNoStepFasterThan(s, Target);
        EXPECT_LT(s.times.back(), 1.003);
        EXPECT_TRUE(p.loop.errors.empty());
    }
    std::filesystem::current_path(previous);
}

TEST(RampMotion, AnImmediateStopIsTodays)
{
    sim::SimPanel p;
    setUp(p, ramp());
    run(p);
    p.loop.at(300, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.runUntil(600);
    const Steps s = steps(p);
    const auto all = p.writesNs();
    // 0 once the press is delivered, at the end of the step under way, then at most the phase
    // whose pause was under way, as without a ramp.
    const std::size_t w = firstAtOrAfter(s, 0.300);
    std::size_t zero = 0;
    while (zero < all.size() && all[zero].second != 0)
        ++zero;
    ASSERT_LT(zero, all.size());
    ASSERT_GT(w, 0u);
    EXPECT_NEAR(double(all[zero].first) / 1e9, s.times[w - 1] + 1 / Target, 1e-6);
    EXPECT_LE(all.size() - zero, 2u);
}

} // namespace
