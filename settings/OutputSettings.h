// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"
#include "platform/Text.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"
#include "settings/SectionReader.h"

#include <span>
#include <string>
#include <vector>

// The rig's output, from the section [Uscita] of the settings file: the phase patterns as
// typed (the default), half steps from them, or STEP/DIR pulses with a driver's shortest times,
// and the unit of a phase delay. A save of the panel's six keys keeps this section as it is.
namespace settings {

struct OutputSettings
{
    // The section's rig; the panel's own behaviour when the section is absent or wrong: a
    // section read in part would drive a rig the user did not describe.
    platform::OutputConfig config;
    // One text per problem, each naming its key (or the line of a broken section header).
    std::vector<platform::Text> lines;
    // Present but wrong: the panel is to move nothing until the section is mended.
    bool refusesMotion = false;
    // The Italian of report(false); empty when all is well.
    std::string problems;

    // The message to show once, empty when all is well: the lines, then what the panel does,
    // one a line. With `motionRefused` "Le impostazioni di [Uscita] non sono applicate: il
    // pannello non muove il motore finché non sono corrette."; without, for a panel that drives
    // the default rig instead, "... il pannello scrive le quattro fasi come le ha, con ritardi in
    // millisecondi.".
    platform::Text report(bool motionRefused) const;
};

// A driver board's shortest times (the datasheet's figures, rounded up).
struct DriverPreset
{
    const char *name;
    platform::StepDirTiming timing;
};
std::span<const DriverPreset> DriverPresets();

// The keys through a lookup (a map of keys, for the callers that have no file).
OutputSettings ParseOutputSettings(const SectionLookup &lookup);
// The word of modo for a mode, as the file spells it ("mezzi passi").
const char *ModeWord(platform::OutputMode mode);
// [Uscita] of a settings document, with the problems of its keys' names (unknown, given twice)
// and of the document's broken section headers, which may have hidden it.
OutputSettings ParseOutputSettings(const ProfileDocument &document);
// The section of the settings file at `path`; a missing file or section gives the defaults.
OutputSettings LoadOutputSettings(const std::string &path);

} // namespace settings
