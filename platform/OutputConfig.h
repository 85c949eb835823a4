// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// How a phase of the motor panel reaches the port, as the rig says in its settings file. Kept
// here, below everything, because the settings file's reader, the motion code, the driver's
// signal dump and the motor window all need it and must not see one another.
namespace platform {

enum class OutputMode {
    Phases,    // each phase writes its typed pattern: the panel's own behaviour
    HalfSteps, // eight patterns: each typed one, then it OR'ed with the next
    StepDir,   // each phase is one pulse on STEP, in the direction DIR gives
};

// The shortest times a STEP/DIR driver's inputs need, each counted from the moment the write
// before it returned.
struct StepDirTiming
{
    std::int64_t stepHighNs = 5000;  // STEP high
    std::int64_t stepLowNs = 5000;   // STEP low before the next rising edge
    std::int64_t dirSetupNs = 5000;  // DIR steady before a rising edge
    std::int64_t dirHoldNs = 5000;   // DIR steady after a falling edge
    std::int64_t wakeNs = 2'000'000; // enabled before the first rising edge after rest

    bool operator==(const StepDirTiming &) const = default;
};

inline constexpr int NoLine = -1;

// Data bits 0 to 7 (D0 to D7) of the port, or NoLine.
struct StepDirLines
{
    int step = NoLine;
    int dir = NoLine;
    int enable = NoLine;
    bool enableActiveLow = true;
    // A STEP pulse takes the line low, at rest high (the common-anode inputs of opto-isolated
    // boards).
    bool stepActiveLow = false;

    bool operator==(const StepDirLines &) const = default;
};

struct OutputConfig
{
    OutputMode mode = OutputMode::Phases;
    StepDirLines lines;
    StepDirTiming timing;
    // Full steps of a turn, or STEP pulses of a turn in step/dir mode, as the motor window draws.
    int stepsPerTurn = 200;
    // The unit of a phase delay (Edit5, Edit7, Edit6, a START line's delay), in microseconds.
    int unitMicroseconds = 1000;

    bool operator==(const OutputConfig &) const = default;
};

// The names of the data lines D0 to D7 as the rig uses them: STEP, DIR and EN in step/dir mode,
// "D0" to "D7" otherwise and for the lines it leaves unused.
std::array<const char *, 8> LineNames(const OutputConfig &config);

} // namespace platform
