// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/stat.h>

// Paths, the links on them, and what the kernel's protections of shared folders allow there.
namespace platform {

// The folder part of a path ("." for a bare name, "/" for one in the root) and its last name.
std::string FolderOf(const std::string &path);
std::string FileNameOf(const std::string &path);

// The absolute path of `path`, resolved against the current folder, "." and ".." removed.
std::string FullPath(const std::string &path);

// The path that opening `path` reaches: absolute, every link on the way followed to its end (a
// dangling last one to the file it names, which a create would make), "." and ".." taken as the
// kernel takes them. Returns 0 or the error: ELOOP past 40 links, ENOENT where a folder on the
// way is missing.
int ResolvePath(const std::string &path, std::string &resolved);

// ResolvePath through only the links that the kernel's fs.protected_symlinks would follow: in a
// folder that everyone may write to and only owners may remove from (like /tmp), a link of the
// process's user or of the folder's owner, and never a dangling one there. EACCES otherwise.
int ResolveProtectedPath(const std::string &path, std::string &resolved);

// Whether the file at `path`, of status `file`, is one that the kernel's fs.protected_regular
// (at 2, as Debian sets it) refuses to open for a create: in a folder that everyone or a group
// may write to and only owners may remove from, a file of neither the process's user nor the
// folder's owner, which another user may have left there.
bool PlantedInSharedFolder(const std::string &path, const struct stat &file);

} // namespace platform
