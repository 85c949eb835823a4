// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"
#include "settings/SectionReader.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

// The rig's output, from the section [Uscita] of the settings file: the phase patterns as
// typed (the default), half steps from them, or STEP/DIR pulses with a driver's shortest times,
// and the unit of a phase delay. Only read: a save rewrites its own six keys and keeps this
// section as it is.
namespace settings {

inline constexpr const char *OutputSection = "Uscita";

struct OutputSettings
{
    platform::OutputConfig config;
    // Empty when the section is absent or good. Otherwise the message to show once, in Italian,
    // one line per bad key, and config is the panel's own behaviour: a section read in part
    // would drive a rig the user did not describe.
    std::string problems;
};

// A driver board's shortest times (the datasheet's figures, rounded up).
struct DriverPreset
{
    const char *name;
    platform::StepDirTiming timing;
};
std::span<const DriverPreset> DriverPresets();

OutputSettings ParseOutputSettings(const SectionLookup &lookup);
// The section of the settings file at `path`; a missing file or section gives the defaults.
OutputSettings LoadOutputSettings(const std::string &path);

} // namespace settings
