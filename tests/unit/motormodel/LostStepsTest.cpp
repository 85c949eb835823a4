// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/LostSteps.h"
#include "tests/unit/motormodel/LostStepCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using motormodel::LostSteps;

namespace {

TEST(LostSteps, OnBothSidesOfEachLimit)
{
    for (const lostcases::LostCase &c : lostcases::lostCases()) {
        LostSteps model;
        model.setLimits(c.pullIn, c.maxAcceleration);
        double t = 100;
        for (const auto &[interval, direction] : c.profile.steps) {
            t += interval;
            model.step(std::uint64_t(std::llround(t * 1e6)), direction);
        }
        if (c.anyLost)
            EXPECT_GT(model.lost(), 0u) << c.name;
        else
            EXPECT_EQ(model.lost(), c.lost) << c.name;
        EXPECT_EQ(std::uint64_t(std::abs(model.behind())), model.lost()) << c.name;
        const LostSteps::Reason &reason = model.reason();
        EXPECT_EQ(reason.cause == LostSteps::Cause::None, c.reason.empty()) << c.name;
        if (reason.cause == LostSteps::Cause::Acceleration) {
            EXPECT_EQ(reason.limit, *c.maxAcceleration) << c.name;
            EXPECT_GT(reason.value, reason.limit) << c.name;
        }
        if (reason.cause == LostSteps::Cause::PullIn) {
            EXPECT_EQ(reason.limit, *c.pullIn) << c.name;
            EXPECT_GT(reason.value, reason.limit) << c.name;
        }
    }
}

// A ramp at half the limit whose first step the model never saw (the window once missed the write
// that starts from rest): judged from its second step on, its rotor falls behind at the limit. What
// the reason says was asked lies beyond the limit, never at it.
TEST(LostSteps, AnAccelerationBeyondTheLimitIsSaidToBe)
{
    LostSteps model;
    model.setLimits(std::nullopt, 2000);
    for (int k = 1; k < 1000; ++k) {
        const double t = std::sqrt(2.0 * std::min(k, 125) / 1000) + std::max(k - 125, 0) / 500.0;
        model.step(1'000'000 + std::uint64_t(std::llround(t * 1e6)) + std::uint64_t(k * 7919 % 150),
                   1);
    }
    ASSERT_GT(model.lost(), 0u);
    ASSERT_EQ(model.reason().cause, LostSteps::Cause::Acceleration);
    EXPECT_GT(model.reason().value, 2000.0);
    EXPECT_EQ(model.reason().limit, 2000.0);
}

// The count and its reason stay until they are reset, whatever comes after: a rest, a rotor let
// go, steps taken again. A reset keeps the rotor where it lies.
TEST(LostSteps, TheReasonStaysUntilTheCountIsReset)
{
    LostSteps model;
    model.setLimits(300, std::nullopt);
    std::uint64_t t = 1'000'000;
    for (int i = 0; i < 10; ++i)
        model.step(t += 2'000, 1);
    ASSERT_EQ(model.lost(), 9u);
    EXPECT_EQ(model.reason().cause, LostSteps::Cause::PullIn);
    model.release();
    t += 10'000'000;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(model.step(t += 5'000, 1));
    EXPECT_EQ(model.lost(), 9u);
    EXPECT_EQ(model.reason().cause, LostSteps::Cause::PullIn);
    model.resetCount();
    EXPECT_EQ(model.lost(), 0u);
    EXPECT_EQ(model.reason().cause, LostSteps::Cause::None);
    EXPECT_EQ(model.behind(), 9);
}

// A rotor let go starts from rest at its next step, however soon it comes.
TEST(LostSteps, ALetGoRotorStartsFromRest)
{
    LostSteps model;
    model.setLimits(300, 2000);
    std::uint64_t t = 1'000'000;
    for (int i = 0; i < 5; ++i)
        model.step(t += 4'000, 1);
    // At 250 steps/s a step 1 ms early costs a fraction of a step; let go, none at all.
    model.release();
    EXPECT_TRUE(model.step(t += 100, 1));
    EXPECT_TRUE(model.step(t += 4'000, 1));
    EXPECT_EQ(model.lost(), 0u);
}

} // namespace
