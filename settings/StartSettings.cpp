// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StartSettings.h"

#include "settings/ProfileFile.h"

namespace settings {

// Parses one document four times; the braced values must follow StartSettings' member order, and
// the read's error code is dropped.
StartSettings LoadStartSettings(const std::string &path)
{
    ProfileDocument document;
    ReadProfileDocument(path, document);
    return {path, SettingsOf(document), ParseOutputSettings(document), ParseMotorSettings(document),
            ParseInputSettings(document)};
}

} // namespace settings
