// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A save that replaces the file as a whole where it can.
namespace platform {

// Where a copy of a file's old content can wait while the file is written over, when there is no
// room for it beside the file: the user's own folder (made when missing; "" for none), else a
// system folder for temporary files that outlive a restart.
struct BackupFolders
{
    std::string own;
    std::string system = "/var/tmp";
};

// Makes `bytes` the file's whole content, so that a failure or a kill part way never leaves the
// old content lost with the new one incomplete. Where the folder allows it, a new file, unnamed
// until complete, replaces the old one by a rename; the file keeps its mode, its access list and
// extended attributes and, where the process may, its owner and group (a mode never wider than
// the old one gave). A file that the process may write in a folder where it may not create one,
// a file with several names (hard links) and a file mounted on its own are written in place: the
// room is reserved first, and a copy of the old content waits beside it (or in one of `backups`)
// until the new content is on disk. Links are followed, a dangling one to the file it names, but
// only where the kernel's fs.protected_symlinks would follow them: in a folder that everyone may
// write to and only owners may remove from (like /tmp), a link of another user than the
// process's or the folder's owner, and a dangling link, give EACCES, nothing written; so does a
// file of another user there (or where a group may write), which the kernel's
// fs.protected_regular would not let a create open (PlantedInSharedFolder). Returns 0 or the error
// (ErrorNotRegularFile for what is not a regular file, ENOMEM when memory runs out); never throws.
// A file that the process may not write is left alone.
int SafeSave(const std::string &path, std::string_view bytes,
             const BackupFolders &backups) noexcept;

} // namespace platform
