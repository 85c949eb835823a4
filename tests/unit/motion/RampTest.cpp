// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using motion::Ramp;
using motion::RampMove;
using platform::MotorConfig;

namespace {

MotorConfig config(double a, double d, double v0)
{
    MotorConfig c;
    c.acceleration = a;
    c.deceleration = d;
    c.startSpeed = v0;
    return c;
}

// The times of the steps after the first, from it.
std::vector<double> times(Ramp &ramp, int steps)
{
    std::vector<double> out;
    double t = 0;
    for (int i = 0; i < steps; ++i) {
        t += ramp.nextInterval();
        out.push_back(t);
    }
    return out;
}

TEST(Ramp, AStartFollowsConstantAccelerationToItsTarget)
{
    for (const double v0 : {0.0, 100.0}) {
        Ramp ramp(config(2000, 2000, v0));
        ramp.start(500);
        const auto t = times(ramp, 200);
        const double rise = (500 - v0) / 2000;
        const double rampSteps = (500 * 500 - v0 * v0) / (2 * 2000);
        for (int n = 1; n <= 200; ++n) {
            const double expected = n <= rampSteps ? (std::sqrt(v0 * v0 + 2 * 2000 * n) - v0) / 2000
                                                   : rise + (n - rampSteps) / 500;
            EXPECT_NEAR(t[std::size_t(n - 1)], expected, expected * 0.001) << n << " " << v0;
        }
        EXPECT_TRUE(ramp.reached());
        EXPECT_NEAR(ramp.nextInterval(), 1.0 / 500, 1e-12);
    }
    // The first step of a start from rest at 2000 steps/s²: sqrt(2/2000).
    Ramp rest(config(2000, 2000, 0));
    rest.start(500);
    EXPECT_NEAR(rest.nextInterval(), std::sqrt(2.0 / 2000), 1e-12);
}

TEST(Ramp, ANewTargetIsReachedAtTheLimitAndNoStepIsFasterThanTheTarget)
{
    Ramp ramp(config(2000, 1000, 0));
    ramp.start(500);
    times(ramp, 100);
    ramp.setTarget(200);
    double previous = ramp.speed();
    int steps = 0;
    while (!ramp.reached()) {
        const double interval = ramp.nextInterval();
        ++steps;
        // Deceleration no faster than its limit: v² falls by at most 2d per step.
        EXPECT_GE(ramp.speed() * ramp.speed(), previous * previous - 2 * 1000 - 1e-6);
        EXPECT_LE(interval, 1.0 / 200 + 1e-12);
        previous = ramp.speed();
    }
    EXPECT_EQ(steps, int(std::ceil((500.0 * 500 - 200 * 200) / 2000)));
    EXPECT_NEAR(ramp.nextInterval(), 1.0 / 200, 1e-12);
    ramp.setTarget(400);
    for (int i = 0; i < 1000; ++i)
        EXPECT_GE(ramp.nextInterval(), 1.0 / 400 - 1e-12);
    EXPECT_TRUE(ramp.reached());
}

TEST(Ramp, SlowingDownToRestEndsOnAWholeStep)
{
    Ramp ramp(config(2000, 2000, 0));
    ramp.start(500);
    times(ramp, 100);
    ramp.slowDown();
    int steps = 0;
    while (!ramp.reached()) {
        ramp.nextInterval();
        ++steps;
        ASSERT_LT(steps, 1000);
    }
    // 500²/(2·2000) = 62.5 steps, rounded up: the rate a little gentler than the limit.
    EXPECT_EQ(steps, 63);
    EXPECT_EQ(ramp.speed(), 0);
}

TEST(Ramp, SlowingDownBelowTheStartingSpeedNeverSpeedsUp)
{
    // A run slower than the starting speed starts at its rate and may stop or turn at once.
    Ramp ramp(config(2000, 2000, 300));
    ramp.start(100);
    EXPECT_EQ(ramp.speed(), 100);
    ramp.slowDown();
    EXPECT_TRUE(ramp.reached());
    EXPECT_NEAR(ramp.nextInterval(), 1.0 / 100, 1e-12);
}

TEST(RampMove, LandsOnExactlyNStepsAtTheStartingSpeed)
{
    for (const double v0 : {0.0, 50.0}) {
        for (const std::int64_t n : {1, 2, 10, 1000}) {
            const RampMove move(config(2000, 1000, v0), n, 500);
            double total = 0;
            for (std::int64_t k = 0; k < n; ++k) {
                const double interval = move.interval(k);
                EXPECT_GE(interval, 1.0 / 500 - 1e-12) << n;
                total += interval;
            }
            EXPECT_NEAR(total, move.timeAt(double(n)), 1e-9);
            // The whole move against the closed form of its trapezoid or triangle.
            double peak2 = std::min(500.0 * 500, v0 * v0 + 2 * double(n) * 2000 * 1000 / 3000);
            const double up = (peak2 - v0 * v0) / 4000, down = (peak2 - v0 * v0) / 2000;
            const double expected = (std::sqrt(peak2) - v0) / 2000 +
                                    (std::sqrt(peak2) - v0) / 1000 +
                                    (double(n) - up - down) / std::sqrt(peak2);
            EXPECT_NEAR(total, expected, expected * 0.01) << n << " " << v0;
            // The last step ends at the starting speed: its interval is the closed form's.
            const double last = (std::sqrt(v0 * v0 + 2 * 1000) - v0) / 1000;
            if (n >= 10) {
                EXPECT_NEAR(move.interval(n - 1), last, last * 0.01) << n << " " << v0;
            }
            // The first, likewise from the start.
            const double first = (std::sqrt(v0 * v0 + 2 * 2000) - v0) / 2000;
            if (n >= 10) {
                EXPECT_NEAR(move.interval(0), first, first * 0.01) << n << " " << v0;
            }
        }
    }
    // Long enough to cruise: 62.5 steps up, 125 down, the rest at 500 steps/s.
    const RampMove trapezoid(config(2000, 1000, 0), 1000, 500);
    EXPECT_EQ(trapezoid.peak(), 500);
    EXPECT_NEAR(trapezoid.timeAt(1000), 0.25 + (1000 - 62.5 - 125) / 500.0 + 0.5, 1e-9);
    // Too short: a triangle whose peak is below the cruise.
    const RampMove triangle(config(2000, 1000, 0), 10, 500);
    EXPECT_NEAR(triangle.peak(), std::sqrt(2 * 10 * 2000.0 * 1000 / 3000), 1e-9);
    // A cruise no faster than the starting speed: every step at it.
    const RampMove flat(config(2000, 1000, 600), 5, 500);
    for (std::int64_t k = 0; k < 5; ++k)
        EXPECT_NEAR(flat.interval(k), 1.0 / 500, 1e-12);
}

// From a speed the motor already has: on up to the cruise, or down to it, and landing at the
// starting speed; too fast to land within the steps, down at the limit all the way. Each
// stretch's speed follows v² linear in the position, as constant acceleration gives.
TEST(RampMove, GoesOnFromTheSpeedTheMotorHas)
{
    struct Case
    {
        const char *name;
        double from, cruise;
        std::int64_t steps;
        double peak, end;
    };
    const Case cases[] = {
        {"up from 300 to 500, cruise, land", 300, 500, 1000, 500, 0},
        {"down from 500 to a cruise of 250, land", 500, 250, 1000, 500, 0},
        {"at the cruise already", 500, 500, 1000, 500, 0},
        // 500² - 2·2000·10 = 210 000.
        {"too fast to land in 10 steps", 500, 500, 10, 500, std::sqrt(210'000.0)},
        // 20 steps from 200: up (40 000 + 4000 x) meets down (80 000 - 4000 x) at v² = 60 000.
        {"too short to reach the cruise", 200, 500, 20, std::sqrt(60'000.0), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RampMove move(config(2000, 2000, 0), c.steps, c.cruise, c.from);
        EXPECT_NEAR(move.speedAt(0), c.from, 1e-9);
        EXPECT_NEAR(move.speedAt(double(c.steps)), c.end, 1e-6);
        EXPECT_NEAR(move.peak(), c.peak, 1e-6);
        double total = 0;
        for (std::int64_t k = 0; k < c.steps; ++k) {
            const double v1 = move.speedAt(double(k)), v2 = move.speedAt(double(k + 1));
            // Never faster than the limits allow, between any two positions a step apart.
            EXPECT_LE(std::abs(v2 * v2 - v1 * v1), 2 * 2000 * (1 + 1e-9)) << k;
            total += move.interval(k);
        }
        EXPECT_NEAR(total, move.timeAt(double(c.steps)), 1e-9);
    }
    // The closed form of "up from 300": (500 - 300)/2000 up over 40 steps, 500/2000 down over
    // 62.5, the rest at 500.
    const RampMove up(config(2000, 2000, 0), 1000, 500, 300);
    EXPECT_NEAR(up.timeAt(1000), 0.1 + 0.25 + (1000 - 40 - 62.5) / 500.0, 1e-9);
    // An entry from rest is the move from the starting speed.
    const RampMove fromRest(config(2000, 1000, 50), 100, 500, 50);
    const RampMove planned(config(2000, 1000, 50), 100, 500);
    for (std::int64_t k = 0; k < 100; ++k)
        EXPECT_NEAR(fromRest.interval(k), planned.interval(k), 1e-12);
}

} // namespace
