// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"

#include <array>
#include <cstdint>

// The phases of one cycle as the output mode makes them from the four typed patterns (Edit1 to
// Edit4): those four, or in half steps eight, each typed pattern and then it OR'ed with the next
// (01 02 04 08 gives 01 03 02 06 04 0C 08 09). A reversed cycle walks the same phases from the
// last to the first, so that the phase at which a direction changes is written twice, as with
// four.
namespace motion {

inline constexpr int NoPattern = -1;

// Which typed patterns (0 for Edit1 to 3 for Edit4) make a phase: one, or two OR'ed together.
struct PhaseSource
{
    int first = 0;
    int second = NoPattern;

    bool operator==(const PhaseSource &) const = default;
};

constexpr int phasesPerCycle(platform::OutputMode mode)
{
    return mode == platform::OutputMode::HalfSteps ? 8 : 4;
}

// Phase `index` of a cycle, 0 to phasesPerCycle(mode) - 1.
constexpr PhaseSource phaseSource(platform::OutputMode mode, int index)
{
    if (mode != platform::OutputMode::HalfSteps)
        return {index, NoPattern};
    return {index / 2, index % 2 == 1 ? (index / 2 + 1) % 4 : NoPattern};
}

// The k-th phase written by a cycle, forward or reversed.
constexpr int phaseOfCycle(platform::OutputMode mode, int k, bool reversed)
{
    return reversed ? phasesPerCycle(mode) - 1 - k : k;
}

constexpr std::int32_t phasePattern(platform::OutputMode mode,
                                    const std::array<std::int32_t, 4> &typed, int index)
{
    const PhaseSource source = phaseSource(mode, index);
    std::int32_t value = typed[std::size_t(source.first)];
    if (source.second != NoPattern)
        value |= typed[std::size_t(source.second)];
    return value;
}

} // namespace motion
