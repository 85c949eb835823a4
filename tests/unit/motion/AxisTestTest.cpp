// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/AxisTest.h"
#include "motion/Convert.h"
#include "motion/Ramp.h"
#include "tests/sim/SimPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using motion::AxisTest;
using motion::LostStepReport;
using State = motion::AxisTest::State;

struct AxisPanel : sim::SimPanel
{
    AxisPanel()
    {
        Edit1.setText("01");
        Edit2.setText("02");
        Edit3.setText("04");
        Edit4.setText("08");
        Edit5.setText("7");
        Edit8.setText("3");
        platform::MotorConfig config;
        config.startSpeed = 50;
        config.pullInRate = 120;
        motor.setMotorConfig(config);
    }
    // The phase index of each write (01, 02, 04, 08 are 0 to 3).
    std::vector<int> phases() const
    {
        std::vector<int> out;
        for (const auto &[ms, value] : writes())
            out.push_back(value == 1 ? 0 : value == 2 ? 1 : value == 4 ? 2 : value == 8 ? 3 : -1);
        return out;
    }

    std::optional<LostStepReport> model;
    motion::PanelAxisRig rig{motor, [this] { return model; }};
    AxisTest test;
};

TEST(AxisTest, ToAndFroOnThePanelsOwnStepsFieldsAndRampPutBack)
{
    AxisPanel p;
    const platform::MotorConfig before = p.motor.motorConfig();
    AxisTest::Plan plan;
    plan.steps = 6;
    plan.repeats = 2;
    plan.rate = 250; // 4 units of 1 ms
    plan.acceleration = 0;
    p.test.run(p.rig, plan);
    // From phase 0: six forward, six back to 0, twice.
    const std::vector<int> trip = {1, 2, 3, 0, 1, 2, 1, 0, 3, 2, 1, 0};
    std::vector<int> expected = trip;
    expected.insert(expected.end(), trip.begin(), trip.end());
    EXPECT_EQ(p.phases(), expected);
    // A step every 4 ms: the delay of the rate.
    const auto writes = p.writes();
    for (std::size_t i = 1; i < 12; ++i)
        EXPECT_EQ(writes[i].first - writes[i - 1].first, 4u) << i;
    EXPECT_EQ(p.Edit9.text(), "0");
    EXPECT_EQ(p.Edit5.text(), "7");
    EXPECT_EQ(p.Edit8.text(), "3");
    EXPECT_EQ(p.motor.motorConfig(), before);
    // No model of the motor: the user looks at the shaft.
    EXPECT_EQ(p.test.state(), State::AskUser);
    EXPECT_EQ(p.test.passesDone(), 2);
    EXPECT_FALSE(p.test.lastGood());
    p.test.answer(true);
    EXPECT_EQ(p.test.state(), State::Passed);
    ASSERT_TRUE(p.test.lastGood());
    EXPECT_EQ(p.test.lastGood()->rate, 250);
    EXPECT_EQ(p.test.lastGood()->acceleration, 0);

    // Faster, and the shaft is off its mark: the last good values stay.
    plan.rate = 500;
    p.test.run(p.rig, plan);
    p.test.answer(false);
    EXPECT_EQ(p.test.state(), State::Lost);
    EXPECT_FALSE(p.test.loss());
    EXPECT_EQ(p.test.lastGood()->rate, 250);
}

TEST(AxisTest, EachMoveIsTheRampOfTheAccelerationShown)
{
    AxisPanel p;
    AxisTest::Plan plan;
    plan.steps = 100;
    plan.repeats = 1;
    plan.rate = 500;
    plan.acceleration = 2000;
    p.model = LostStepReport{true, 0};
    p.test.run(p.rig, plan);
    EXPECT_EQ(p.test.state(), State::Passed);
    const auto writes = p.writesNs();
    ASSERT_EQ(writes.size(), 200u);
    platform::MotorConfig ramp = p.motor.motorConfig();
    ramp.acceleration = 2000;
    ramp.deceleration = 2000;
    const motion::RampMove move(ramp, 100, 500);
    // The forward move's steps on the closed form, from the starting speed of [Motore].
    for (std::int64_t k = 1; k < 100; ++k)
        EXPECT_NEAR(double(writes[std::size_t(k)].first - writes[0].first) / 1e9,
                    move.timeAt(double(k)), 2e-6)
            << k;
    EXPECT_EQ(p.motor.motorConfig().acceleration, 0);
}

TEST(AxisTest, TheModelsLostStepsEndTheTestAfterThePassWithTheirCause)
{
    AxisPanel p;
    AxisTest::Plan plan;
    plan.steps = 6;
    plan.repeats = 5;
    plan.rate = 250;
    plan.acceleration = 0;
    // Steps lost before the test do not count; the model loses 3 more in the 3rd round trip.
    p.model = LostStepReport{true, 4};
    // A round trip takes 48 ms, and 300 ms for the model to catch up.
    p.loop.at(720, [&p] {
        p.model->lost = 7;
        p.model->cause = LostStepReport::Cause::PullIn;
        p.model->value = 250;
        p.model->limit = 120;
    });
    p.test.run(p.rig, plan);
    EXPECT_EQ(p.test.state(), State::Lost);
    EXPECT_EQ(p.test.passesDone(), 2);
    ASSERT_TRUE(p.test.loss());
    EXPECT_EQ(p.test.loss()->lost, 3u);
    EXPECT_EQ(p.test.loss()->cause, LostStepReport::Cause::PullIn);
    EXPECT_EQ(p.test.loss()->limit, 120);
    EXPECT_EQ(p.writes().size(), 36u);
    EXPECT_FALSE(p.test.lastGood());
}

TEST(AxisTest, FermaEndsTheMoveAtTheEndOfItsPhaseCycle)
{
    AxisPanel p;
    AxisTest::Plan plan;
    plan.steps = 100;
    plan.repeats = 3;
    plan.rate = 250;
    plan.acceleration = 0;
    p.loop.at(21, [&p] { p.test.stop(p.rig); });
    p.test.run(p.rig, plan);
    EXPECT_EQ(p.test.state(), State::Stopped);
    // Steps at 0, 4, ... 20 ms; "Ferma" in the pause after the 6th (phase 2): the pass goes on
    // to phase 3 and the run ends there.
    EXPECT_EQ(p.phases(), (std::vector<int>{1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(p.Edit8.text(), "3");
    EXPECT_EQ(p.Edit5.text(), "7");
    EXPECT_FALSE(p.test.lastGood());
}

TEST(AxisTest, AFieldThatDoesNotConvertEndsTheTestAndReachesTheCaller)
{
    AxisPanel p;
    p.Edit2.setText("zz");
    AxisTest::Plan plan;
    plan.steps = 6;
    plan.repeats = 1;
    EXPECT_THROW(p.test.run(p.rig, plan), motion::EConvertError);
    EXPECT_EQ(p.test.state(), State::Stopped);
    EXPECT_TRUE(p.writes().empty());
    EXPECT_EQ(p.Edit8.text(), "3");
    EXPECT_EQ(p.Edit5.text(), "7");
}

TEST(AxisTest, FiguresOfTheButtonsAndTheSettings)
{
    EXPECT_EQ(motion::TenPercent(200, true), 220);
    EXPECT_EQ(motion::TenPercent(200, false), 180);
    EXPECT_EQ(motion::TenPercent(1, false), 1);
    EXPECT_EQ(motion::LessMargin(1000, 15), 850);
    EXPECT_EQ(motion::LessMargin(333.3, 15), 283);
    EXPECT_EQ(motion::LessMargin(1, 50), 1);
    // No faster than the rate: whole units, rounded up.
    EXPECT_EQ(motion::DelayForRate(250, 1000), 4);
    EXPECT_EQ(motion::DelayForRate(300, 1000), 4);
    EXPECT_EQ(motion::DelayForRate(1000, 1000), 1);
    EXPECT_EQ(motion::DelayForRate(5000, 1000), 1);
    EXPECT_EQ(motion::DelayForRate(850, 100), 12);
    EXPECT_EQ(motion::DelayForRate(0, 1000), 1);
}

} // namespace
