// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeSave.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FilePaths.h"
#include "platform/FileRead.h"
#include "platform/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// So that a new or renamed name in it survives a power cut. Nothing is lost if it fails.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
}

bool isPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// How a replace failed: whether it cannot be done here (a folder that refuses it, a file mounted
// on its own), and nothing was changed then.
enum class Replace { Done, Impossible };

// A new file, not yet named, in `folder`: a save killed before it is complete leaves nothing.
// -1 where the file system cannot make one.
int openUnnamed(const std::string &folder)
{
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Writes a new file beside `target` and renames it over. `existing`: the file it replaces.
int replace(const std::string &target, const struct stat *existing, std::string_view bytes,
            Replace &outcome)
{
    outcome = Replace::Done;
    const std::string folder = FolderOf(target);
    const std::string name = FileNameOf(target);
    RemoveStaleTemporaries(folder, name);

    FileDescriptor file(openUnnamed(folder));
    const bool unnamed = file.get() >= 0;
    std::string temporary;
    if (!unnamed) {
        if (isPermission(errno)) {
            outcome = Replace::Impossible;
            return errno;
        }
        for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
            temporary = TemporaryName(folder, name, ".tmp");
            file.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (file.get() >= 0 || errno == EEXIST)
                continue;
            const int error = errno;
            if (isPermission(error))
                outcome = Replace::Impossible;
            return error;
        }
        if (file.get() < 0)
            return EEXIST;
    }

    int error = WriteAll(file.get(), bytes);
    if (!error && existing)
        CopyAttributesOwnerAndMode(target, file.get(), *existing);
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    if (!error && unnamed) {
        // Named only once complete, and only for the moment until the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = TemporaryName(folder, name, ".tmp");
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                error = 0;
                break;
            }
            error = errno;
            if (error != EEXIST)
                break;
        }
        if (error && isPermission(error))
            outcome = Replace::Impossible;
        if (error)
            temporary.clear();
    }
    if (const int closed = file.close(); !error)
        error = closed;
    // A folder with the sticky bit (like /tmp) lets only a file's owner rename over it; a file
    // mounted on its own (a container's configuration file) is busy.
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        if (isPermission(error) || error == EBUSY)
            outcome = Replace::Impossible;
    }
    if (error && !temporary.empty())
        ::unlink(temporary.c_str());
    if (!error)
        syncFolder(folder);
    return error;
}

// Where a copy of a file's old content can wait while the file is written over: beside it, else
// in the backup folders. Creates the copy (mode 0600) and returns its descriptor, or -1 with errno
// set.
int createBackup(const std::string &target, const BackupFolders &backups, std::string &backupPath)
{
    const std::string name = FileNameOf(target);
    const std::string beside = FolderOf(target);
    int firstError = 0;
    for (const std::string *folder : {&beside, &backups.own, &backups.system}) {
        if (folder->empty())
            continue;
        if (folder == &backups.own) {
            std::error_code ignored;
            std::filesystem::create_directories(*folder, ignored);
        }
        backupPath = TemporaryName(*folder, name, ".bak");
        const int fd =
            ::open(backupPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return fd;
        if (!firstError)
            firstError = errno;
    }
    errno = firstError;
    return -1;
}

// Copies bytes `begin` to `end` of one file to the same place in another, a piece at a time.
// Where `sparse`, only what the source holds: its holes stay holes (the file system finds them).
int copyRange(int from, int to, off_t begin, off_t end, bool sparse)
{
    std::vector<char> buffer(std::size_t(1) << 16);
    off_t at = begin;
    while (at < end) {
        off_t stop = end;
        if (sparse) {
            const off_t data = ::lseek(from, at, SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                return 0;
            if (data >= 0) {
                if (data >= end)
                    return 0;
                at = data;
                const off_t hole = ::lseek(from, data, SEEK_HOLE);
                stop = hole < 0 ? end : std::min(hole, end);
            }
        }
        while (at < stop) {
            const auto want = std::size_t(std::min<off_t>(stop - at, off_t(buffer.size())));
            const ssize_t got = ::pread(from, buffer.data(), want, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0)
                return 0; // shorter than it was
            if (const int error =
                    WriteAllAt(to, std::string_view(buffer.data(), std::size_t(got)), at))
                return error;
            at += got;
        }
    }
    return 0;
}

// Writes over the file from its start and cuts it to the new length: its name, links, owner,
// mode and any other attribute stay. The room for the new content is reserved first, and the old
// content waits in a copy until the new one is complete on disk, so a full disk or a kill part
// way never leaves the old content lost with the new one incomplete: the file is put back, or the
// copy is left behind. The copy is made and put back a piece at a time, holes kept, so the memory
// this takes does not grow with the file.
int writeInPlace(const std::string &target, std::string_view bytes, const BackupFolders &backups)
{
    FileDescriptor file;
    struct stat info = {};
    // The path is resolved: a link now in its place was put there since.
    if (const int error = OpenRegularFile(target, O_RDWR | O_NOFOLLOW, file, info))
        return error;
    const off_t oldSize = info.st_size;
    const auto newSize = static_cast<off_t>(bytes.size());

    if (!bytes.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, newSize) != 0) {
        const int error = errno;
        // Without a reservation, only what already has its room on disk may be written.
        const bool hasRoom = static_cast<std::uintmax_t>(info.st_blocks) * 512 >= bytes.size();
        if (error != EOPNOTSUPP || !hasRoom)
            return error;
    }

    std::string backupPath;
    FileDescriptor backup;
    if (oldSize > 0) {
        backup.reset(createBackup(target, backups, backupPath));
        if (backup.get() < 0)
            return errno;
        int error = copyRange(file.get(), backup.get(), 0, oldSize, true);
        if (!error && ::ftruncate(backup.get(), oldSize) != 0)
            error = errno;
        if (!error && ::fsync(backup.get()) != 0)
            error = errno;
        if (error) {
            ::unlink(backupPath.c_str());
            return error;
        }
        syncFolder(FolderOf(backupPath));
    }

    bool cut = false;
    int error = WriteAllAt(file.get(), bytes, 0);
    if (!error) {
        if (::ftruncate(file.get(), newSize) != 0)
            error = errno;
        else
            cut = true;
    }
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    if (error) {
        // The old content goes back from its copy: all of what the new one may have covered
        // (holes read as zeros there), and past it what the cut removed.
        const off_t covered = std::min(oldSize, newSize);
        const bool restored =
            (oldSize == 0 ||
             (copyRange(backup.get(), file.get(), 0, covered, false) == 0 &&
              (!cut || copyRange(backup.get(), file.get(), covered, oldSize, true) == 0))) &&
            ::ftruncate(file.get(), oldSize) == 0 && ::fsync(file.get()) == 0;
        if (restored && !backupPath.empty())
            ::unlink(backupPath.c_str());
        return error;
    }
    const int closed = file.close();
    if (!backupPath.empty() && !closed)
        ::unlink(backupPath.c_str());
    return closed;
}

int writeSafely(const std::string &path, std::string_view bytes, const BackupFolders &backups)
{
    std::string target;
    if (const int error = ResolveProtectedPath(path, target))
        return error;
    struct stat info = {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists) {
        if (const int error = RegularFileError(info))
            return error;
        if (PlantedInSharedFolder(target, info))
            return EACCES;
        // A file the process may not write is never replaced, whatever the folder allows.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno;
        // Replacing would leave the other names with the old content.
        if (info.st_nlink > 1)
            return writeInPlace(target, bytes, backups);
    }
    Replace outcome = Replace::Done;
    const int error = replace(target, exists ? &info : nullptr, bytes, outcome);
    if (error && exists && outcome == Replace::Impossible)
        return writeInPlace(target, bytes, backups);
    return error;
}

} // namespace

int SafeSave(const std::string &path, std::string_view bytes, const BackupFolders &backups) noexcept
{
    try {
        return writeSafely(path, bytes, backups);
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    } catch (const std::length_error &) {
        return ENOMEM;
    }
}

} // namespace platform
