// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLocations.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MORADEL_INSTALLED_DATA
#define MORADEL_INSTALLED_DATA "/usr/share/moradel"
#endif
#ifndef MORADEL_INSTALLED_BIN
#define MORADEL_INSTALLED_BIN "/usr/bin"
#endif
#ifndef MORADEL_INSTALLED_CONFIG
#define MORADEL_INSTALLED_CONFIG "/etc/moradel"
#endif

namespace platform {

namespace {

bool isFile(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A folder that exists and that the user may not write.
bool readOnlyFolder(const std::string &folder)
{
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

} // namespace

const InstallFolders &InstalledFolders()
{
    static const InstallFolders folders = {MORADEL_INSTALLED_BIN, MORADEL_INSTALLED_DATA,
                                           MORADEL_INSTALLED_CONFIG};
    return folders;
}

bool RunsInstalled(const std::string &executablePath, const InstallFolders &folders)
{
    // Root may write /usr/bin, but a file left there belongs to no package.
    const std::string folder = FolderOf(executablePath);
    return readOnlyFolder(folder) || folder == folders.bin;
}

std::string UserConfigFolder()
{
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/moradel";
    const char *home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "") + "/.config/moradel";
}

std::string SettingsLocation(const std::string &executablePath, const std::string &besidePath,
                             const InstallFolders &folders)
{
    if (!RunsInstalled(executablePath, folders))
        return besidePath;
    return UserConfigFolder() + "/" + FileNameOf(besidePath);
}

std::string DriverFileLocation(const std::string &besidePath, const InstallFolders &folders)
{
    if (isFile(besidePath))
        return besidePath;
    for (const std::string &folder : {UserConfigFolder(), folders.config}) {
        const std::string path = folder + "/" + FileNameOf(besidePath);
        if (isFile(path))
            return path;
    }
    return besidePath;
}

std::string DataFileLocation(const std::string &besidePath, const std::string &name,
                             const InstallFolders &folders)
{
    if (isFile(besidePath))
        return besidePath;
    const std::string installed = folders.data + "/" + name;
    return isFile(installed) ? installed : besidePath;
}

int MakeFolderFor(const std::string &filePath)
{
    std::error_code error;
    std::filesystem::create_directories(FolderOf(filePath), error);
    return error.value();
}

} // namespace platform
