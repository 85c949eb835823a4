// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/InputSettings.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/Settings.h"

#include <string>

namespace settings {

// The settings file as the program's start reads it: once, the panel's six keys and the rig's
// sections from the same bytes.
struct StartSettings
{
    std::string path;
    SettingsTexts texts;
    OutputSettings output;
    MotorSettings motor;
    InputSettings inputs;
};

// A missing file or one that cannot be read gives the defaults and no problems.
StartSettings LoadStartSettings(const std::string &path);

} // namespace settings
