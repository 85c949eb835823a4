// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutputConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each name into a std::string, so that the comparisons below check the text and not the
// pointers.
std::vector<std::string> names(const platform::OutputConfig &config)
{
    std::vector<std::string> out;
    for (const char *name : platform::LineNames(config))
        out.emplace_back(name);
    return out;
}

} // namespace

TEST(OutputConfig, LinesAreNamedAfterWhatTheyDrive)
{
    platform::OutputConfig config;
    const std::vector<std::string> plain = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    EXPECT_EQ(names(config), plain);
    config.mode = platform::OutputMode::HalfSteps;
    EXPECT_EQ(names(config), plain);
    config.mode = platform::OutputMode::StepDir;
    // The first three values place STEP, DIR and EN; with NoLine in third place no entry reads EN,
    // and D2 to D7 keep their plain names.
    config.lines = {0, 1, platform::NoLine, true};
    EXPECT_EQ(names(config),
              (std::vector<std::string>{"STEP", "DIR", "D2", "D3", "D4", "D5", "D6", "D7"}));
    // Out of order, so position follows the line number: STEP lands at index 5, DIR at 3.
    config.lines = {5, 3, 7, true};
    EXPECT_EQ(names(config),
              (std::vector<std::string>{"D0", "D1", "D2", "DIR", "D4", "STEP", "D6", "EN"}));
}
