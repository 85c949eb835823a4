// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// What reading and saving files share: an open file that is closed on every path out, and the
// open of a regular file that never waits.
namespace platform {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {}
    ~FileDescriptor() { reset(-1); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    void reset(int fd);
    // The error of closing: for a written file it may be the first news of a failed write.
    int close();

private:
    int m_fd;
};

// 0 for a regular file, EISDIR for a folder, ErrorNotRegularFile for anything else.
int RegularFileError(const struct stat &info);

// Opens a regular file without waiting for a writer (which keeps a FIFO from hanging the open; a
// regular file ignores the flag); 0 or the error of the failure, with its status in `info`.
int OpenRegularFile(const std::string &path, int flags, FileDescriptor &file, struct stat &info);

// Writes all of `bytes`, at the file's position or at `offset`; 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes);
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

} // namespace platform
