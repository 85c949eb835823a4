// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace platform {

// The monotonic clock in nanoseconds, and a sleep to an absolute time of it.
std::int64_t monotonicNs();
void sleepUntilNs(std::int64_t deadline);

// The figures of the panel's own 1 ms unit of a pause. The grid that keeps pauses on absolute
// deadlines, at this unit or a finer one, is UnitPauseGrid.
struct PauseGrid
{
    static constexpr std::int64_t UnitNs = 1'000'000;
    // No unit of a pause ends sooner after the pause's start than nine tenths of a unit per unit.
    static constexpr std::int64_t ShortestUnitNs = UnitNs - UnitNs / 10;
    // Lateness beyond this is time the loop was held: it is not made up.
    static constexpr std::int64_t MaxCatchUpNs = 50 * UnitNs;
};

} // namespace platform
