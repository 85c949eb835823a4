#pragma once

#include "motion/Controls.h"

#include <stdexcept>
#include <string>

namespace settings {

// "Unable to write to %s", with the settings file's full path.
class EIniFileException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The fields whose texts persist between runs.
struct SettingsFields
{
    motion::TextField &ePort;
    motion::TextField &Edit1;
    motion::TextField &Edit2;
    motion::TextField &Edit3;
    motion::TextField &Edit4;
    motion::TextField &Edit6;
};

// The executable's path with the extension of its file name replaced by ".INI", or ".INI"
// appended when the name has no dot.
std::string SettingsPath(const std::string &executablePath);

// Reads the six keys, each with its default, into the fields.
void LoadSettings(const std::string &path, const SettingsFields &fields);
// Writes the six keys from the fields; throws EIniFileException on the first write that fails.
void SaveSettings(const std::string &path, const SettingsFields &fields);

} // namespace settings
