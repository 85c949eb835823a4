// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileRead.h"

#include "platform/FileDescriptor.h"
#include "platform/FilePaths.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

// Reads a whole regular file into memory under a size cap, and words the errors that can come of
// it. Both readers open through OpenRegularFile, which hands back a descriptor and a status, and
// share readOpened for the loop. The working-file reader resolves the path first and checks the
// opened file's owner before it reads.
std::string FileErrorText(int error)
{
    if (error == ErrorNotRegularFile)
        return "Not a regular file";
    // The untranslated text: the messages that carry it are English whatever the locale.
    if (const char *text = ::strerrordesc_np(error))
        return text;
    return "Unknown error " + std::to_string(error);
}

namespace {

int readOpened(const FileDescriptor &file, const struct stat &info, std::size_t maxBytes,
               std::string &bytes)
{
    // The size only refuses early and sets the reserve; a file that reports 0 is held to maxBytes
    // by the loop.
    if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return EFBIG;
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (static_cast<std::size_t>(got) > maxBytes - data.size())
            return EFBIG;
        // What is held stays within maxBytes, so the subtraction above cannot wrap: with maxBytes
        // 100 and 90 held, 10 more bytes pass and 11 give EFBIG.
        data.append(buffer, static_cast<std::size_t>(got));
    }
    // Handed over only once complete: after an error `bytes` still holds what it did.
    bytes = std::move(data);
    return 0;
}

} // namespace

int ReadWholeFile(const std::string &path, std::size_t maxBytes, std::string &bytes)
{
    FileDescriptor file;
    struct stat info = {};
    if (const int error = OpenRegularFile(path, O_RDONLY, file, info))
        return error;
    return readOpened(file, info, maxBytes, bytes);
}

int ReadWorkingFile(const std::string &path, std::size_t maxBytes, std::string &bytes)
{
    std::string target;
    if (const int error = ResolveProtectedPath(path, target))
        return error;
    FileDescriptor file;
    struct stat info = {};
    // The path is resolved: a link now in its place was put there since.
    if (const int error = OpenRegularFile(target, O_RDONLY | O_NOFOLLOW, file, info))
        return error;
    if (PlantedInSharedFolder(target, info))
        return EACCES;
    return readOpened(file, info, maxBytes, bytes);
}

} // namespace platform
