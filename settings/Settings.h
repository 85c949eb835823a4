// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace settings {

// "Unable to write to %s", with the settings file's full path.
class EIniFileException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The texts that persist between runs: the port address, the four phases of the step pattern and
// the delay at top speed, as the panel's fields show them.
struct SettingsTexts
{
    std::string ePort;
    std::string Edit1;
    std::string Edit2;
    std::string Edit3;
    std::string Edit4;
    std::string Edit6;
};

// The executable's path with the extension of its file name replaced by ".INI", or ".INI"
// appended when the name has no dot.
std::string SettingsPath(const std::string &executablePath);
// Where the settings are kept: that file when it exists or when the program is not installed;
// else (an installed program, or a folder the user cannot write) the file of the same name in
// the user's configuration folder.
std::string SettingsLocation(const std::string &executablePath);

// Reads the six keys, each with its default.
SettingsTexts LoadSettings(const std::string &path);
// Writes the six keys; throws EIniFileException on the first write that fails, and writes none
// of the keys after it.
void SaveSettings(const std::string &path, const SettingsTexts &texts);

} // namespace settings
