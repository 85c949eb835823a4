// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InputConfig.h"
#include "platform/Text.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"
#include "settings/SectionReader.h"

#include <string>
#include <vector>

// The rig's switches, from the section [Ingressi] of the settings file. Only read, like [Uscita].
namespace settings {

struct InputSettings
{
    // The section's switches; none when the section is absent or wrong.
    platform::InputConfig config;
    // One text per problem, each naming its key.
    std::vector<platform::Text> lines;
    // Present but wrong: the panel moves nothing rather than run without the switches it was
    // told about.
    bool refusesMotion = false;
    // The Italian of report(); empty when all is well.
    std::string problems;

    // The message to show once, empty when all is well: the lines, then that the panel moves
    // nothing until the section is mended.
    platform::Text report() const;
};

InputSettings ParseInputSettings(const SectionLookup &lookup);
// [Ingressi] of a settings document, with the problems of its keys' names.
InputSettings ParseInputSettings(const ProfileDocument &document);

} // namespace settings
