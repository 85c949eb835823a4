// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the files that the panel reads and writes share: single-byte Windows-1252 text on disk
// (UTF-8 in memory), a read that never waits and never grows without bound, and a save that
// replaces the file as a whole where it can.
namespace platform {

// Every byte has a character: the five that Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D)
// stand for the C1 control characters of the same number, as in Windows, so any file survives a
// read and a write unchanged.
std::string Windows1252ToUtf8(std::string_view bytes);
// Characters without a byte in Windows-1252, and bytes that are not valid UTF-8, become "?".
std::string Utf8ToWindows1252(std::string_view utf8);

// The folder part of a path ("." for a bare name, "/" for one in the root) and its last name.
std::string FolderOf(const std::string &path);
std::string FileNameOf(const std::string &path);

// The absolute path of `path`, resolved against the current folder, "." and ".." removed.
std::string FullPath(const std::string &path);

// The error for a path that names neither a regular file nor a folder (a FIFO, a device, a
// socket): such a thing is never read, and never written as a file.
inline constexpr int ErrorNotRegularFile = 0x10000;
// The reason for an error of the functions below, in English as the system words it ("No such
// file or directory", "Not a regular file").
std::string FileErrorText(int error);

// The whole of a regular file of at most maxBytes into `bytes`. Returns 0 or the error: an errno
// value (EISDIR for a folder, EFBIG for a larger file) or ErrorNotRegularFile. Opening does not
// wait, so a FIFO in the file's place cannot hang the caller.
int ReadWholeFile(const std::string &path, std::size_t maxBytes, std::string &bytes);

// The path that opening `path` reaches: absolute, every link on the way followed to its end (a
// dangling last one to the file it names, which a create would make), "." and ".." taken as the
// kernel takes them. Returns 0 or the error: ELOOP past 40 links, ENOENT where a folder on the
// way is missing.
int ResolvePath(const std::string &path, std::string &resolved);

// Makes `bytes` the file's whole content, so that a failure or a kill part way never leaves the
// old content lost with the new one incomplete. Where the folder allows it, a new file, unnamed
// until complete, replaces the old one by a rename; the file keeps its mode, its access list and
// extended attributes and, where the process may, its owner and group (a mode never wider than
// the old one gave). A file that the process may write in a folder where it may not create one,
// a file with several names (hard links) and a file mounted on its own are written in place: the
// room is reserved first, and a copy of the old content waits beside it (or in the user's cache
// folder) until the new content is on disk. Links are followed, a dangling one to the file it
// names, but only where the kernel's fs.protected_symlinks would follow them: in a folder that
// everyone may write to and only owners may remove from (like /tmp), a link of another user than
// the process's or the folder's owner, and a dangling link, give EACCES, nothing written. Returns
// 0 or the error (ErrorNotRegularFile for what is not a regular file, ENOMEM when memory runs
// out); never throws. A file that the process may not write is left alone.
int WriteFileSafely(const std::string &path, std::string_view bytes) noexcept;

} // namespace platform
