// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLocations.h"

#include "platform/FilePaths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef MORADEL_INSTALLED_DATA
// Chooses where the program's files lie: beside the program, in the user's folders or in the
// installed ones. The user's folders come from the environment, or else from the home folder in
// the password database; with raised privileges the environment is not used. RunsInstalled()
// decides for settings and working files, while driver and data files are looked for in one place
// after another. The choice creates nothing, so MakeFolderFor() has to run before a file is
// written to a folder that may not exist yet.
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
    // stat() follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whatever the name stands for, even a link that leads nowhere: somebody put it there.
bool exists(const std::string &path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A folder that exists and that the user may not write.
bool readOnlyFolder(const std::string &folder)
{
    struct stat info = {};
    // AT_EACCESS asks for the effective user, whose rights decide a later open. A folder that does
    // not exist is not read-only.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// An absolute path from the environment, or null. With raised privileges there is none.
const char *absoluteVariable(const char *name, bool raised)
{
    const char *value = raised ? nullptr : ::secure_getenv(name);
    // A relative path counts as unset, since its meaning would change with the working directory.
    return value && value[0] == '/' ? value : nullptr;
}

std::string passwordDatabaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() may give -1 for no fixed limit, and its number is only a suggestion.
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    for (;;) {
        struct passwd entry = {};
        struct passwd *found = nullptr;
        const int failure = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // Doubles up to 1 MiB, which 16384 reaches after six rounds; if even that is too small,
        // the user counts as having no home.
        if (failure == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (failure != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
            return {};
        // pw_dir points into the buffer, so the text is copied into the result before the buffer
        // goes.
        return found->pw_dir;
    }
}

// $variable/moradel, or the home folder's `fallback`/moradel; "" for a user without a home.
std::string userFolder(const char *variable, const char *fallback, bool raised)
{
    // The variable names the base itself: "/x" gives "/x/moradel", while a home of "/home/u" gives
    // "/home/u/.config/moradel" for the settings.
    if (const char *base = absoluteVariable(variable, raised))
        return std::string(base) + "/moradel";
    const std::string home = HomeFolder(raised);
    return home.empty() ? home : home + fallback + "/moradel";
}

} // namespace

const InstallFolders &InstalledFolders()
{
    static const InstallFolders folders = {MORADEL_INSTALLED_BIN, MORADEL_INSTALLED_DATA,
                                           MORADEL_INSTALLED_CONFIG};
    return folders;
}

bool RaisedPrivileges()
{
    return ::getauxval(AT_SECURE) != 0;
}

std::string HomeFolder(bool raised)
{
    if (const char *home = absoluteVariable("HOME", raised))
        return home;
    return passwordDatabaseHome();
}

std::string UserConfigFolder(bool raised)
{
    return userFolder("XDG_CONFIG_HOME", "/.config", raised);
}

std::string UserStateFolder(bool raised)
{
    return userFolder("XDG_STATE_HOME", "/.local/state", raised);
}

std::string UserCacheFolder(bool raised)
{
    return userFolder("XDG_CACHE_HOME", "/.cache", raised);
}

bool RunsInstalled(const std::string &executablePath, const InstallFolders &folders)
{
    // Root may write /usr/bin, but a file left there belongs to no package.
    const std::string folder = FolderOf(executablePath);
    // Compared as text: a bin folder written with a slash at its end or reached through a link
    // would not match.
    return readOnlyFolder(folder) || folder == folders.bin;
}

std::string SettingsLocation(const std::string &executablePath, const std::string &besidePath,
                             const InstallFolders &folders, bool raised)
{
    // A file already beside the program wins even in an installed copy, so existing settings stay
    // in use.
    if (exists(besidePath) || !RunsInstalled(executablePath, folders))
        return besidePath;
    const std::string folder = UserConfigFolder(raised);
    return folder.empty() ? besidePath : folder + "/" + FileNameOf(besidePath);
}

std::string WorkingFileLocation(const std::string &executablePath, const std::string &name,
                                const InstallFolders &folders, bool raised)
{
    const std::string folder =
        RunsInstalled(executablePath, folders) ? UserStateFolder(raised) : std::string();
    // Without a state folder the bare name is returned, which is relative to the working
    // directory.
    return folder.empty() ? name : folder + "/" + name;
}

std::string DriverFileLocation(const std::string &besidePath, const InstallFolders &folders,
                               bool raised)
{
    if (isFile(besidePath))
        return besidePath;
    const std::string name = FileNameOf(besidePath);
    // Raised privileges skip this step altogether, as UserConfigFolder(true) could still find a
    // home through the password database.
    if (const std::string own = raised ? std::string() : UserConfigFolder(false);
        !own.empty() && isFile(own + "/" + name))
        return own + "/" + name;
    if (const std::string installed = folders.config + "/" + name; isFile(installed))
        return installed;
    // Nothing was found, so the caller gets a path at which there is no regular file.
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
    // The overload with an error code reports failures without throwing, and a folder that is
    // already there is no error, so the result is then 0.
    std::filesystem::create_directories(FolderOf(filePath), error);
    return error.value();
}

} // namespace platform
