// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the program's files are when it is installed. Every file is looked for beside the
// executable first, so a build folder or an unpacked folder behaves as it always has; an installed
// program, whose folder the user cannot write (/usr/bin), keeps the user's files in the user's
// configuration folder and reads the shipped ones from the system's folders.
namespace platform {

// The folders an installation puts the program (/usr/bin), the help page and picture
// (/usr/share/moradel) and the default driver file (/etc/moradel) in.
struct InstallFolders
{
    std::string bin;
    std::string data;
    std::string config;
};
const InstallFolders &InstalledFolders();

// $XDG_CONFIG_HOME/moradel, or ~/.config/moradel when that is unset or not absolute.
std::string UserConfigFolder();

// Whether the program is installed: its folder is the one the installation puts it in, or one
// that the user may not write.
bool RunsInstalled(const std::string &executablePath,
                   const InstallFolders &folders = InstalledFolders());

// The settings file for `besidePath`, the one beside the executable: that one, unless the program
// is installed; then the file of the same name in the user's configuration folder.
std::string SettingsLocation(const std::string &executablePath, const std::string &besidePath,
                             const InstallFolders &folders = InstalledFolders());

// The driver file for `besidePath`, the one beside the executable: that one when it exists; else
// the user's own in the configuration folder when there is one, else the installation's when
// there is one, else `besidePath` still (whose absence the start reports).
std::string DriverFileLocation(const std::string &besidePath,
                               const InstallFolders &folders = InstalledFolders());

// A file the installation ships (`name` in its data folder) for `besidePath`: that one when it
// exists, else the installation's when that exists, else `besidePath` still.
std::string DataFileLocation(const std::string &besidePath, const std::string &name,
                             const InstallFolders &folders = InstalledFolders());

// Creates the folders up to the file's own, for a first save into the configuration folder.
// Returns 0 or the error.
int MakeFolderFor(const std::string &filePath);

} // namespace platform
