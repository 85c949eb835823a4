// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// Reading the files that the panel reads: a read that never waits and never grows without bound.
namespace platform {

// The error for a path that names neither a regular file nor a folder (a FIFO, a device, a
// socket): such a thing is never read, and never written as a file.
inline constexpr int ErrorNotRegularFile = 0x10000;
// The reason for an error of the file functions, in English as the system words it ("No such
// file or directory", "Not a regular file").
std::string FileErrorText(int error);

// The whole of a regular file of at most maxBytes into `bytes`. Returns 0 or the error: an errno
// value (EISDIR for a folder, EFBIG for a larger file) or ErrorNotRegularFile. Opening does not
// wait, so a FIFO in the file's place cannot hang the caller.
int ReadWholeFile(const std::string &path, std::size_t maxBytes, std::string &bytes);

// ReadWholeFile for a file that the program wrote itself and reads back (the working sequence
// file), which is never one that another user left for it: in a folder that everyone or a group
// may write to and only owners may remove from (like /tmp), a file that PlantedInSharedFolder
// finds, or a link that the kernel's fs.protected_symlinks would not follow, gives EACCES, as the
// kernel's fs.protected_regular gives a save over it.
int ReadWorkingFile(const std::string &path, std::size_t maxBytes, std::string &bytes);

} // namespace platform
