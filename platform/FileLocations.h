// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the program's files are when it is installed. Every file is looked for beside the
// executable first, so a build folder or an unpacked folder behaves as it always has; an installed
// program, whose folder the user cannot write (/usr/bin), keeps the user's files in the user's
// own folders and reads the shipped ones from the system's folders.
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

// Whether the process runs with raised privileges: setuid, setgid, or a file capability (the
// kernel's AT_SECURE). Then nothing its user's environment says may choose a file it reads: no
// variable is read, and the home folder comes from the password database.
bool RaisedPrivileges();

// The user's home folder: $HOME when it is absolute, else the password database's entry of the
// user who runs the program ("" when there is none).
std::string HomeFolder(bool raised = RaisedPrivileges());

// $XDG_CONFIG_HOME/moradel, or ~/.config/moradel when that is unset or not absolute; "" for a
// user without a home folder, who then has no folder of their own.
std::string UserConfigFolder(bool raised = RaisedPrivileges());
// $XDG_STATE_HOME/moradel, or ~/.local/state/moradel when that is unset or not absolute; "" as
// above.
std::string UserStateFolder(bool raised = RaisedPrivileges());
// $XDG_CACHE_HOME/moradel, or ~/.cache/moradel when that is unset or not absolute; "" as above.
std::string UserCacheFolder(bool raised = RaisedPrivileges());

// Whether the program is installed: its folder is the one the installation puts it in, or one
// that the user may not write.
bool RunsInstalled(const std::string &executablePath,
                   const InstallFolders &folders = InstalledFolders());

// The settings file for `besidePath`, the one beside the executable: that one when it exists (a
// folder an administrator prepared may be read-only and the file writable) or when the program
// is not installed; else the file of the same name in the user's configuration folder (when the
// user has one).
std::string SettingsLocation(const std::string &executablePath, const std::string &besidePath,
                             const InstallFolders &folders = InstalledFolders(),
                             bool raised = RaisedPrivileges());

// The working file `name` (the working sequence file): the bare name, which each use takes from
// the current folder at that moment, unless the program is installed; then the file of that
// name in the user's state folder (when the user has one), wherever the current folder is.
std::string WorkingFileLocation(const std::string &executablePath, const std::string &name,
                                const InstallFolders &folders = InstalledFolders(),
                                bool raised = RaisedPrivileges());

// The driver file for `besidePath`, the one beside the executable: that one when it exists; else
// the user's own in the configuration folder when there is one (never with raised privileges:
// the driver file chooses which ports the program may reach), else the installation's when there
// is one, else `besidePath` still (whose absence the start reports).
std::string DriverFileLocation(const std::string &besidePath,
                               const InstallFolders &folders = InstalledFolders(),
                               bool raised = RaisedPrivileges());

// A file the installation ships (`name` in its data folder) for `besidePath`: that one when it
// exists, else the installation's when that exists, else `besidePath` still.
std::string DataFileLocation(const std::string &besidePath, const std::string &name,
                             const InstallFolders &folders = InstalledFolders());

// Creates the folders up to the file's own, for a first save into the user's folders.
// Returns 0 or the error.
int MakeFolderFor(const std::string &filePath);

} // namespace platform
