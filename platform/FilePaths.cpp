// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

std::string FolderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FullPath(const std::string &path)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

namespace {

bool isStickyAndOpenToAll(const struct stat &folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// Whether the kernel, with fs.protected_symlinks on, lets this process follow a link in `folder`:
// in a folder that everyone may write to and only owners may remove from (like /tmp), only a
// link of its own or of the folder's owner; anywhere else, any link.
bool mayFollow(const std::string &folder, const struct stat &link)
{
    struct stat info = {};
    if (::stat(folder.c_str(), &info) != 0 || !isStickyAndOpenToAll(info))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// ResolvePath, and where `guarded`, only through the links that mayFollow allows and never to a
// missing file through a link in such a folder: EACCES otherwise.
int resolve(const std::string &path, bool guarded, std::string &resolved)
{
    if (path.empty())
        return ENOENT;
    // What is resolved so far, without links: "" is the root.
    std::string done;
    if (path.front() != '/') {
        std::vector<char> folder(PATH_MAX);
        while (!::getcwd(folder.data(), folder.size())) {
            if (errno != ERANGE)
                return errno;
            folder.resize(folder.size() * 2);
        }
        done = folder.data();
        if (done == "/")
            done.clear();
    }
    std::deque<std::string> pending;
    const auto pushFront = [&pending](const std::string &names) {
        std::vector<std::string> parts;
        for (std::size_t begin = 0; begin <= names.size();) {
            const std::size_t end = std::min(names.find('/', begin), names.size());
            if (end > begin)
                parts.push_back(names.substr(begin, end - begin));
            begin = end + 1;
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
    };
    pushFront(path);
    int links = 0;
    // Whether the last name came through a link in a shared folder.
    bool lastThroughSharedFolder = false;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            done.erase(std::min(done.find_last_of('/'), done.size()));
            continue;
        }
        const std::string next = done + "/" + name;
        struct stat info = {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT || !pending.empty())
                return errno;
            // The last name is missing: a save creates it.
            if (guarded && lastThroughSharedFolder)
                return EACCES;
            resolved = next;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            done = next;
            continue;
        }
        if (++links > 40)
            return ELOOP;
        const std::string folder = done.empty() ? "/" : done;
        if (guarded && !mayFollow(folder, info))
            return EACCES;
        if (pending.empty()) {
            struct stat folderInfo = {};
            if (::stat(folder.c_str(), &folderInfo) == 0 && isStickyAndOpenToAll(folderInfo))
                lastThroughSharedFolder = true;
        }
        // The size that lstat gives is the target's length, except in /proc, where it may be 0.
        std::vector<char> target(std::max<std::size_t>(std::size_t(info.st_size) + 1, PATH_MAX));
        ssize_t length = 0;
        while ((length = ::readlink(next.c_str(), target.data(), target.size())) >= 0 &&
               std::size_t(length) == target.size())
            target.resize(target.size() * 2);
        if (length < 0)
            return errno;
        if (length == 0)
            return ENOENT;
        const std::string link(target.data(), std::size_t(length));
        if (link.front() == '/')
            done.clear();
        pushFront(link);
    }
    resolved = done.empty() ? "/" : done;
    return 0;
}

} // namespace

int ResolvePath(const std::string &path, std::string &resolved)
{
    return resolve(path, false, resolved);
}

int ResolveProtectedPath(const std::string &path, std::string &resolved)
{
    return resolve(path, true, resolved);
}

bool PlantedInSharedFolder(const std::string &path, const struct stat &file)
{
    // As Debian sets it (2): a folder that a group may write to counts as well.
    struct stat folder = {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 ||
        (folder.st_mode & (S_IWOTH | S_IWGRP)) == 0)
        return false;
    return file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

} // namespace platform
