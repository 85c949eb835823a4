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

class ProfileDocument;

// Reads the six keys, each with its default, from one read of the file.
SettingsTexts LoadSettings(const std::string &path);
SettingsTexts SettingsOf(const ProfileDocument &document);
// Writes the six keys into the document by the profile rules, in the order of the file's table.
void ApplySettings(ProfileDocument &document, const SettingsTexts &texts);
// Reads the file once, writes the six keys into it and replaces it once: all six keys or none.
// Throws EIniFileException "Unable to write to %s" with the file's full path, the file as it was.
void SaveSettings(const std::string &path, const SettingsTexts &texts);

} // namespace settings
