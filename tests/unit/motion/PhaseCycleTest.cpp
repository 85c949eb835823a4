// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/PhaseCycle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace motion;
using platform::OutputMode;

namespace {

// Collects one full cycle of written patterns: the mode sets how many phases there are,
// phaseOfCycle turns position k and the direction into an index, and phasePattern computes that
// index's value from the typed four.
std::vector<std::int32_t> walk(OutputMode mode, const std::array<std::int32_t, 4> &typed,
                               bool reversed)
{
    std::vector<std::int32_t> out;
    for (int k = 0; k < phasesPerCycle(mode); ++k)
        out.push_back(phasePattern(mode, typed, phaseOfCycle(mode, k, reversed)));
    return out;
}

} // namespace

TEST(PhaseCycle, HalfStepsAreEachPatternThenItOredWithTheNextBothWays)
{
    const std::array<std::int32_t, 4> wave = {0x01, 0x02, 0x04, 0x08};
    EXPECT_EQ(walk(OutputMode::HalfSteps, wave, false),
              (std::vector<std::int32_t>{0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09}));
    // Reversed is the forward list read backwards, so it opens with 0x09, the last forward phase,
    // and not with 0x01.
    EXPECT_EQ(walk(OutputMode::HalfSteps, wave, true),
              (std::vector<std::int32_t>{0x09, 0x08, 0x0C, 0x04, 0x06, 0x02, 0x03, 0x01}));
    // Whatever is typed: wider values and two-coil patterns are OR'ed just the same.
    const std::array<std::int32_t, 4> typed = {0x103, 0x06, 0x0C, -1};
    // Traced: 0x103 | 0x06 = 0x107 and 0x06 | 0x0C = 0x0E; -1 has all bits set, so both ORs that
    // involve it stay -1, including the last one, which wraps round to 0x103.
    EXPECT_EQ(walk(OutputMode::HalfSteps, typed, false),
              (std::vector<std::int32_t>{0x103, 0x107, 0x06, 0x0E, 0x0C, -1, -1, -1}));
    // Where each comes from, for the routines that convert a field at its write.
    EXPECT_EQ(phaseSource(OutputMode::HalfSteps, 7), (PhaseSource{3, 0}));
    // An even index 2i is pattern i alone, so 4 gives pattern 2 and no second one; an odd index
    // adds the next pattern, and 7 wraps from 3 to 0.
    EXPECT_EQ(phaseSource(OutputMode::HalfSteps, 4), (PhaseSource{2, NoPattern}));
}

TEST(PhaseCycle, FourPhasesAreTheTypedOnesInEveryOtherMode)
{
    const std::array<std::int32_t, 4> typed = {0x03, 0x06, 0x0C, 0x09};
    for (const OutputMode mode : {OutputMode::Phases, OutputMode::StepDir}) {
        EXPECT_EQ(walk(mode, typed, false), (std::vector<std::int32_t>{0x03, 0x06, 0x0C, 0x09}));
        EXPECT_EQ(walk(mode, typed, true), (std::vector<std::int32_t>{0x09, 0x0C, 0x06, 0x03}));
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(phaseSource(mode, index), (PhaseSource{index, NoPattern}));
    }
}
