// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MotorConfig.h"
#include "settings/OutputSettings.h"

#include <string>

// The motor's ramps and limits, from the section [Motore] of the settings file. Only read, like
// [Uscita].
namespace settings {

inline constexpr const char *MotorSection = "Motore";

struct MotorSettings
{
    platform::MotorConfig config;
    // Empty when the section is absent or good. Otherwise the message to show once, in Italian,
    // one line per bad key, and config has no ramp and no limits: half a ramp could stall the
    // motor the user meant to protect.
    std::string problems;
};

MotorSettings ParseMotorSettings(const SectionLookup &lookup);
// The section of the settings file at `path`; a missing file or section gives the defaults.
MotorSettings LoadMotorSettings(const std::string &path);

} // namespace settings
