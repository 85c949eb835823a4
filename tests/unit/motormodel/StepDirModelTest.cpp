// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/StepDirModel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using motormodel::StepDirModel;
using platform::OutputConfig;

namespace {

// STEP D0, DIR D1, enable D2 active low; A4988 times.
OutputConfig a4988()
{
    OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {0, 1, 2, true};
    // In nanoseconds: 1000 for STEP high and for STEP low, 200 for DIR setup and for DIR hold, and
    // 1 ms from enabling to the first step.
    config.timing = {1000, 1000, 200, 200, 1'000'000};
    return config;
}

// Feeds the writes to a new model in list order and returns it in its final state. The pairs put
// the time first, while apply takes the data first.
StepDirModel drive(const OutputConfig &config,
                   const std::vector<std::pair<std::int64_t, std::uint8_t>> &writes)
{
    StepDirModel model(config);
    for (const auto &[ns, data] : writes)
        model.apply(data, ns);
    return model;
}

} // namespace

TEST(StepDirModel, CountsStepsOnRisingEdgesInDirsDirection)
{
    // 10 ms, well over the wake-up time of 1 ms, so an early edge does not count as coming before
    // the wake-up.
    const std::int64_t t = 10'000'000;
    // Enabled long ago (all lines low). Two steps forward, one back.
    const StepDirModel model = drive(a4988(), {{t, 0x02},
                                               {t + 1000, 0x03},
                                               {t + 2000, 0x02},
                                               {t + 3000, 0x03},
                                               {t + 4000, 0x02},
                                               {t + 5000, 0x00},
                                               {t + 6000, 0x01},
                                               {t + 7000, 0x00}});
    // Steps add up whatever their direction, while the position is signed: 2 forward and 1 back
    // give 3 steps and position 1, which is 1.8 degrees.
    EXPECT_EQ(model.steps(), 3u);
    EXPECT_EQ(model.position(), 1);
    EXPECT_EQ(model.lastDirection(), -1);
    EXPECT_EQ(model.faults().total(), 0u);
    EXPECT_DOUBLE_EQ(model.angleDegrees(), 1.8);
}

TEST(StepDirModel, CatchesEveryEdgeThatComesTooSoon)
{
    const std::int64_t t = 10'000'000;
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::int64_t, std::uint8_t>> writes;
        StepDirModel::Faults faults;
        std::int64_t position;
    };
    // A step that breaks a time limit is still counted: the space of 500 ns gives one fault, yet
    // both pulses move the position to 2. A step while disabled leaves the position at 0. DIR that
    // changes in the write of the rising edge has a setup time of 0, and its new level sets the
    // direction.
    const Case cases[] = {
        {"DIR in the write of the rising edge",
         {{t, 0x03}, {t + 1000, 0x02}},
         {.shortSetup = 1},
         1},
        {"DIR 100 ns before the edge",
         {{t, 0x02}, {t + 100, 0x03}, {t + 2000, 0x02}},
         {.shortSetup = 1},
         1},
        {"a pulse of 500 ns", {{t, 0x02}, {t + 1000, 0x03}, {t + 1500, 0x02}}, {.shortHigh = 1}, 1},
        {"a space of 500 ns",
         {{t, 0x02}, {t + 1000, 0x03}, {t + 2000, 0x02}, {t + 2500, 0x03}, {t + 4000, 0x02}},
         {.shortLow = 1},
         2},
        {"DIR 100 ns after the falling edge",
         {{t, 0x02}, {t + 1000, 0x03}, {t + 2000, 0x02}, {t + 2100, 0x00}},
         {.shortHold = 1},
         1},
        {"DIR while STEP is high",
         {{t, 0x02}, {t + 1000, 0x03}, {t + 1500, 0x01}},
         {.shortHold = 1},
         1},
        {"a step while disabled",
         {{t, 0x04}, {t + 1000, 0x05}, {t + 2000, 0x04}},
         {.whileDisabled = 1},
         0},
        {"a step before the wake-up",
         {{t, 0x04}, {t + 1000, 0x00}, {t + 2000, 0x01}, {t + 3000, 0x00}},
         {.beforeWake = 1},
         -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const StepDirModel model = drive(a4988(), k.writes);
        // Each counter is compared, those expected to be 0 included, so one mistimed edge may not
        // be reported under a second kind of fault as well.
        const StepDirModel::Faults &f = model.faults();
        EXPECT_EQ(f.shortHigh, k.faults.shortHigh);
        EXPECT_EQ(f.shortLow, k.faults.shortLow);
        EXPECT_EQ(f.shortSetup, k.faults.shortSetup);
        EXPECT_EQ(f.shortHold, k.faults.shortHold);
        EXPECT_EQ(f.whileDisabled, k.faults.whileDisabled);
        EXPECT_EQ(f.beforeWake, k.faults.beforeWake);
        EXPECT_EQ(model.position(), k.position);
    }
}

TEST(StepDirModel, AnActiveHighEnableAndNoEnableAtAll)
{
    OutputConfig config = a4988();
    config.lines.enableActiveLow = false;
    // Enable goes high at t + 4000 and the next rising edge comes 1,996,000 ns later, past the
    // wake-up time of 1,000,000.
    const std::int64_t t = 10'000'000;
    // Low is disabled now: the first pulse is lost; enabled and awake, the next one counts.
    StepDirModel model = drive(config, {{t, 0x01},
                                        {t + 2000, 0x00},
                                        {t + 4000, 0x04},
                                        {t + 2'000'000, 0x05},
                                        {t + 2'002'000, 0x04}});
    EXPECT_EQ(model.faults().whileDisabled, 1u);
    EXPECT_EQ(model.steps(), 1u);
    // Enable is still configured active high and D2 stays low, which counted as disabled above.
    // Without an enable line the same first pulse counts at once, with no wake-up to wait for.
    config.lines.enable = platform::NoLine;
    model = drive(config, {{t, 0x01}, {t + 2000, 0x00}});
    EXPECT_EQ(model.steps(), 1u);
    EXPECT_EQ(model.faults().total(), 0u);
}
