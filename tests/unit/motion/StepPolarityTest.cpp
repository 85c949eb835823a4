// SPDX-License-Identifier: GPL-3.0-or-later
// An active-low STEP (common-anode opto-isolated inputs): every write carries STEP inverted, and
// nothing else changes.
#include "motion/PhaseOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Keeps the values in write order and drops the other two arguments. Time is simulated: a write
// costs 100 units and a wait jumps straight to its deadline, or leaves the clock alone if that has
// passed.
struct RecordingPort final : motion::OutputPort
{
    void write(std::int32_t, std::int32_t, std::int32_t value) override
    {
        values.push_back(value);
        t += 100;
    }
    std::int64_t now() override { return t; }
    void waitUntil(std::int64_t deadline) override { t = std::max(t, deadline); }

    std::int64_t t = 0;
    std::vector<std::int32_t> values;
};

platform::OutputConfig stepDir(bool stepActiveLow)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines.step = 0;
    config.lines.dir = 1;
    config.lines.enable = 2;
    config.lines.stepActiveLow = stepActiveLow;
    return config;
}

// Builds a fresh port and output for each call, so two configurations start from the same state
// and their writes can be compared index by index.
std::vector<std::int32_t> run(const platform::OutputConfig &config)
{
    RecordingPort port;
    motion::PhaseOutput output(config, port);
    output.writePhase(0x378, 0, 0, true);
    output.writePhase(0x378, 0, 0, false);
    output.writeRest(0x378, 0);
    return port.values;
}

TEST(StepPolarity, ActiveLowInvertsOnlyStepInEveryWrite)
{
    const std::vector<std::int32_t> high = run(stepDir(false));
    const std::vector<std::int32_t> low = run(stepDir(true));
    // The loop indexes low by the size of high, so unequal lengths must stop the test here.
    ASSERT_EQ(high.size(), low.size());
    for (std::size_t i = 0; i < high.size(); ++i)
        EXPECT_EQ(low[i], high[i] ^ 1) << "write " << i;
    // Rest holds STEP at its inactive level: high for an active-low input.
    EXPECT_EQ(low.back() & 1, 1);
    EXPECT_EQ(high.back() & 1, 0);
}

TEST(StepPolarity, AbsentMeansTheDefaultActiveHigh)
{
    EXPECT_FALSE(platform::OutputConfig{}.lines.stepActiveLow);
    // The phase modes never look at it.
    platform::OutputConfig phases;
    // The mode keeps its default. Were STEP inverted here, 0x0A would come out as 0x0B and the
    // rest value as 1.
    phases.lines.step = 0;
    phases.lines.stepActiveLow = true;
    RecordingPort port;
    motion::PhaseOutput output(phases, port);
    output.writePhase(0x378, 0, 0x0A, true);
    output.writeRest(0x378, 0);
    EXPECT_EQ(port.values, (std::vector<std::int32_t>{0x0A, 0}));
}

} // namespace
