// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/PhaseOutput.h"
#include "motion/StepDirModel.h"
#include "platform/OutputConfig.h"
#include "platform/UnitPauseGrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The output modes' timing, measured alike in-process on the virtual port (bench_motion) and in
// the emulated machine on a simulated GPIO chip and a parallel port (the qemu tests): runs of
// the phase output stage, and what the writes that reached the port show of them, their times
// taken at the port or by the kernel's trace.
namespace outputtiming {

// One write as it reached the data lines.
struct LineWrite
{
    std::int64_t ns;
    std::uint8_t data;
};

// Nanoseconds over many intervals.
struct Spread
{
    std::int64_t min = 0, p50 = 0, p99 = 0, max = 0;
    std::size_t count = 0;
};
Spread spread(std::vector<std::int64_t> values);

// A STEP/DIR driver's inputs as a driver board sees them.
struct StepDirFigures
{
    motion::StepDirModel::Faults faults; // edges sooner than the settings allow
    std::uint64_t steps = 0;             // steps taken
    std::int64_t position = 0;
    // Steps taken in another direction than planned, and steps missing or extra.
    std::uint64_t rogue = 0;
    Spread high;   // STEP rise to fall
    Spread low;    // STEP fall to the next rise
    Spread setup;  // a DIR change to the next rise
    Spread hold;   // a fall to the next DIR change
    Spread wake;   // the enable to the next rise
    Spread period; // rise to rise
};
// planned: the direction of each step, +1 forward (DIR high) or -1.
StepDirFigures checkStepDir(const platform::OutputConfig &config,
                            const std::vector<LineWrite> &writes, const std::vector<int> &planned);

// Steps in blocks forward and back, some a step each way in turns, where a DIR that changes too
// close to an edge would show.
std::vector<int> plannedDirections(std::size_t steps);

// The steps one after another with no pause between them, as fast as the stage lets a driver
// take them; at step `restAt` the driver is put to rest first, and the next step wakes it.
void stepBackToBack(motion::PhaseOutput &output, std::int32_t port, const std::vector<int> &planned,
                    std::size_t restAt);

// A continuous run forward: `phases` phases, each followed by a pause of `units` units on the
// grid, as the panel's loop makes them (01 02 04 08 as the typed patterns); then rest.
inline constexpr std::array<std::int32_t, 4> WavePatterns = {0x01, 0x02, 0x04, 0x08};
void runPaced(motion::PhaseOutput &output, platform::UnitPauseGrid &grid, std::int32_t port,
              std::int64_t units, std::size_t phases);

struct PeriodFigures
{
    double meanErrorPercent = 0;
    Spread deviation; // |period - nominal|
    std::int64_t shortest = 0;
    std::size_t count = 0;
};
// The periods of a paced run: from phase write to phase write, or in step/dir mode from rising
// edge to rising edge; the first few, while the grid starts, left out.
PeriodFigures periods(const platform::OutputConfig &config, const std::vector<LineWrite> &writes,
                      std::int64_t nominalNs);

// "a4988", "default", ...: a STEP/DIR rig on D0 (STEP), D1 (DIR) and D2 (EN, active low), with
// a driver's preset times or the section's defaults, read as the settings file's section would
// be; the other modes on the same lines.
platform::OutputConfig stepDirRig(const std::string &driver);
platform::OutputConfig phaseRig(platform::OutputMode mode);
const char *modeName(platform::OutputMode mode);

} // namespace outputtiming
