// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDescriptor.h"

#include "platform/FileRead.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Owns open descriptors, opens regular files and writes whole buffers, with errors returned as
// numbers and 0 for success. OpenRegularFile() hands the descriptor to its owner before checking
// it, so a refused file is still closed by that owner.
void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int FileDescriptor::close()
{
    const int result = ::close(m_fd);
    // Forgotten even after a failure, or the destructor would close the number again.
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

int RegularFileError(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    return S_ISREG(info.st_mode) ? 0 : ErrorNotRegularFile;
}

int OpenRegularFile(const std::string &path, int flags, FileDescriptor &file, struct stat &info)
{
    file.reset(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return errno;
    // Asks the open descriptor, not the path, which may name another file by now.
    if (::fstat(file.get(), &info) != 0)
        return errno;
    return RegularFileError(info);
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may be short: 4 of 10 bytes put leaves 6 for the next round.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

int WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return 0;
}

} // namespace platform
