// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MotorConfig.h"
#include "platform/Text.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"
#include "settings/SectionReader.h"

#include <string>
#include <vector>

// The motor's ramps and limits, from the section [Motore] of the settings file. Only read, like
// [Uscita].
namespace settings {

struct MotorSettings
{
    // The section's ramp and limits; no ramp and no limits when the section is absent or wrong.
    platform::MotorConfig config;
    // One text per problem, each naming its key.
    std::vector<platform::Text> lines;
    // Present but wrong: the panel is to move nothing until the section is mended, since half
    // a ramp could stall the motor the user meant to protect.
    bool refusesMotion = false;
    // The Italian of report(false); empty when all is well.
    std::string problems;

    // The message to show once, empty when all is well: the lines, then what the panel does,
    // one a line. With `motionRefused` "Le impostazioni di [Motore] non sono applicate: il
    // pannello non muove il motore finché non sono corrette."; without "... il motore parte e si
    // ferma senza rampa.".
    platform::Text report(bool motionRefused) const;
};

// The keys through a lookup (a map of keys, for the callers that have no file).
MotorSettings ParseMotorSettings(const SectionLookup &lookup);
// [Motore] of a settings document, with the problems of its keys' names.
MotorSettings ParseMotorSettings(const ProfileDocument &document);
// The section of the settings file at `path`; a missing file or section gives the defaults.
MotorSettings LoadMotorSettings(const std::string &path);

} // namespace settings
