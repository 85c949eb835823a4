// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.h"

#include "platform/FileLocations.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The characters of the bytes 80 to 9F. The five bytes that Windows-1252 leaves undefined stand
// for the C1 control characters of the same number, as they do in Windows.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t characterOf(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : byte;
}

char byteOf(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (std::size_t i = 0; i < std::size(High); ++i) {
        if (High[i] == character)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        appendUtf8(out, characterOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (next & 0x3Fu);
        }
        if (!valid || code < minimum) {
            out += '?';
            ++i;
            continue;
        }
        out += byteOf(code);
        i += length;
    }
    return out;
}

std::string FileErrorText(int error)
{
    if (error == ErrorNotRegularFile)
        return "Not a regular file";
    // The untranslated text: the messages that carry it are English whatever the locale.
    if (const char *text = ::strerrordesc_np(error))
        return text;
    return "Unknown error " + std::to_string(error);
}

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

// Closes on every path out.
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
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // The error of closing: for a written file it may be the first news of a failed write.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int errorOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    return S_ISREG(info.st_mode) ? 0 : ErrorNotRegularFile;
}

// Opens a regular file without waiting for a writer (which keeps a FIFO from hanging the open; a
// regular file ignores the flag); 0 or the errno of the failure, with its status in `info`.
int openRegular(const std::string &path, int flags, FileDescriptor &file, struct stat &info)
{
    file.reset(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return errno;
    if (::fstat(file.get(), &info) != 0)
        return errno;
    return errorOf(info);
}

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

} // namespace

int ReadWholeFile(const std::string &path, std::size_t maxBytes, std::string &bytes)
{
    FileDescriptor file;
    struct stat info = {};
    if (const int error = openRegular(path, O_RDONLY, file, info))
        return error;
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
        data.append(buffer, static_cast<std::size_t>(got));
    }
    bytes = std::move(data);
    return 0;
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

namespace {

int writeAllAt(int fd, std::string_view bytes, off_t offset)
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

std::atomic<unsigned> uniqueCounter{0};

// FNV-1a: the same name gives the same number in every build and every run.
std::uint64_t nameHash(std::string_view name)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return hash;
}

std::string hashText(std::string_view name)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::uint64_t hash = nameHash(name);
    std::string text(16, '0');
    for (auto i = text.size(); i-- > 0; hash >>= 4)
        text[i] = Digits[hash & 0xF];
    return text;
}

// The longest ".PID.N.tmp" or ".PID.N.bak".
constexpr std::size_t MaxEnding = 1 + 10 + 1 + 10 + 4;

// What our own names beside `name` begin with: "." and the name, or, where that would not leave
// room for the ending in the longest name the folder allows, as much of the name as fits (cut
// between characters) and "~" with a hash of the whole name.
std::string ownStem(const std::string &folder, const std::string &name)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? std::size_t(limit) : 255;
    if (1 + name.size() + MaxEnding <= longest)
        return "." + name;
    const std::size_t hashed = 1 + 16;
    std::size_t keep = longest > 1 + hashed + MaxEnding ? longest - 1 - hashed - MaxEnding : 0;
    keep = std::min(keep, name.size());
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::string stem = ".";
    stem.append(name, 0, keep);
    stem += '~';
    stem += hashText(name);
    return stem;
}

// STEM.PID.N + suffix: a name of our own beside `name`, unique for this process.
std::string ownName(const std::string &folder, const std::string &name, const char *suffix)
{
    return folder + "/" + ownStem(folder, name) + "." + std::to_string(::getpid()) + "." +
           std::to_string(uniqueCounter++) + suffix;
}

// The process that made `file`, when it is a temporary of ours beside `name` (in either form of
// ownStem, whatever the folder's limit was then); else 0.
long temporaryOwner(const std::string &file, const std::string &name)
{
    constexpr std::string_view Tmp = ".tmp";
    if (file.size() <= Tmp.size() || file.compare(file.size() - Tmp.size(), Tmp.size(), Tmp) != 0)
        return 0;
    std::string_view rest(file);
    rest.remove_suffix(Tmp.size());
    // Peels ".DIGITS" off the end.
    const auto number = [&rest](std::size_t maxDigits) -> std::string_view {
        const std::size_t dot = rest.find_last_of('.');
        if (dot == std::string_view::npos)
            return {};
        const std::string_view digits = rest.substr(dot + 1);
        if (digits.empty() || digits.size() > maxDigits ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        rest = rest.substr(0, dot);
        return digits;
    };
    if (number(10).empty())
        return 0;
    const std::string_view pid = number(9);
    if (pid.empty() || rest.empty() || rest.front() != '.')
        return 0;
    const std::string_view stem = rest.substr(1);
    const std::string hashed = "~" + hashText(name);
    const bool ours =
        stem == name ||
        (stem.size() >= hashed.size() && stem.substr(stem.size() - hashed.size()) == hashed &&
         std::string_view(name).substr(0, stem.size() - hashed.size()) ==
             stem.substr(0, stem.size() - hashed.size()));
    return ours ? std::strtol(std::string(pid).c_str(), nullptr, 10) : 0;
}

// Temporaries that a killed save of ours left beside `name`: a regular file of this process's user,
// named as a temporary of a process that no longer runs. Anything else, a backup copy included,
// is left alone.
void removeStaleTemporaries(const std::string &folder, const std::string &name)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        const long pid = temporaryOwner(file, name);
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + file;
        struct stat info = {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

// An extended attribute of the file at `path`, or "" when it has none of that name.
std::string attributeOf(const std::string &path, const char *name)
{
    std::string value;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size <= 0)
            return {};
        value.resize(std::size_t(size));
        const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(std::size_t(got));
            return value;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}

constexpr const char *AccessList = "system.posix_acl_access";

// The rights that an access list (as the kernel gives system.posix_acl_access) leaves the owning
// group: its own entry within the mask. -1 for a list without a mask, whose group entry is the
// mode's group bits.
int owningGroupRights(const std::string &list)
{
    const auto number = [&list](std::size_t at, int size) {
        unsigned value = 0;
        for (int i = size; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(list[at + std::size_t(i)]);
        return value;
    };
    if (list.size() < 4 || (list.size() - 4) % 8 != 0 || number(0, 4) != 2)
        return -1;
    int group = -1;
    int mask = -1;
    for (std::size_t at = 4; at < list.size(); at += 8) {
        const unsigned tag = number(at, 2);
        const int rights = int(number(at + 2, 2) & 7);
        if (tag == 0x04)
            group = rights;
        else if (tag == 0x10)
            mask = rights;
    }
    return group >= 0 && mask >= 0 ? group & mask : -1;
}

// The extended attributes that a copy keeps, as `cp --preserve=all` does where the process may:
// the user's, the trusted ones and the security modules', but no file capability (writing to a
// file clears it, so new content never inherits one) and no integrity hash (the kernel's own).
// The access list is given apart, after the mode.
bool keptAttribute(std::string_view name)
{
    if (name == "security.capability" || name == "security.evm" || name == "security.ima")
        return false;
    return name.rfind("user.", 0) == 0 || name.rfind("trusted.", 0) == 0 ||
           name.rfind("security.", 0) == 0;
}

void copyAttributes(const std::string &from, int to)
{
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size <= 0)
            return;
        names.resize(std::size_t(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE)
            return;
        names.clear();
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (!keptAttribute(name))
            continue;
        const std::string value = attributeOf(from, name.c_str());
        static_cast<void>(::fsetxattr(to, name.c_str(), value.data(), value.size(), 0));
    }
}

// Gives the new file the old one's extended attributes, owner, mode and access list. The owner
// before the mode: changing it clears the set-user and set-group bits that the mode then puts
// back. The access list last, as it sets the mode's group bits to its mask; until it is on, and
// for good where it cannot be given, the owning group has only what the list gave it, since the
// mask in the mode's place would widen its rights. Whatever the process may not change stays as
// the new file has it.
void copyAttributesOwnerAndMode(const std::string &from, int fd, const struct stat &existing)
{
    copyAttributes(from, fd);
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Kept in a variable: fortified glibc warns of a result cast to void.
        [[maybe_unused]] const int groupOnly =
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    const std::string list = attributeOf(from, AccessList);
    mode_t mode = existing.st_mode & 07777;
    if (const int group = list.empty() ? -1 : owningGroupRights(list); group >= 0)
        mode = (mode & ~mode_t(070)) | mode_t(group) << 3;
    // Nor does the folder's default list, which the new file took, give anyone more.
    if (list.empty())
        static_cast<void>(::fremovexattr(fd, AccessList));
    static_cast<void>(::fchmod(fd, mode));
    if (!list.empty())
        static_cast<void>(::fsetxattr(fd, AccessList, list.data(), list.size(), 0));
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
    removeStaleTemporaries(folder, name);

    FileDescriptor file(openUnnamed(folder));
    const bool unnamed = file.get() >= 0;
    std::string temporary;
    if (!unnamed) {
        if (isPermission(errno)) {
            outcome = Replace::Impossible;
            return errno;
        }
        for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
            temporary = ownName(folder, name, ".tmp");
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

    int error = writeAll(file.get(), bytes);
    if (!error && existing)
        copyAttributesOwnerAndMode(target, file.get(), *existing);
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    if (!error && unnamed) {
        // Named only once complete, and only for the moment until the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = ownName(folder, name, ".tmp");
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
// in the user's cache folder, else in the system's folder for temporary files that outlive a
// restart. Creates the copy (mode 0600) and returns its descriptor, or -1 with errno set.
int createBackup(const std::string &target, std::string &backupPath)
{
    const std::string name = FileNameOf(target);
    std::vector<std::string> folders = {FolderOf(target)};
    if (std::string cache = UserCacheFolder(); !cache.empty())
        folders.push_back(std::move(cache));
    folders.push_back("/var/tmp");
    int firstError = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i == 1) {
            std::error_code ignored;
            std::filesystem::create_directories(folders[i], ignored);
        }
        backupPath = ownName(folders[i], name, ".bak");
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
                    writeAllAt(to, std::string_view(buffer.data(), std::size_t(got)), at))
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
int writeInPlace(const std::string &target, std::string_view bytes)
{
    FileDescriptor file;
    struct stat info = {};
    // The path is resolved: a link now in its place was put there since.
    if (const int error = openRegular(target, O_RDWR | O_NOFOLLOW, file, info))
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
        backup.reset(createBackup(target, backupPath));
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
    int error = writeAllAt(file.get(), bytes, 0);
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

int writeSafely(const std::string &path, std::string_view bytes)
{
    std::string target;
    if (const int error = resolve(path, true, target))
        return error;
    struct stat info = {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists) {
        if (const int error = errorOf(info))
            return error;
        // A file the process may not write is never replaced, whatever the folder allows.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno;
        // Replacing would leave the other names with the old content.
        if (info.st_nlink > 1)
            return writeInPlace(target, bytes);
    }
    Replace outcome = Replace::Done;
    const int error = replace(target, exists ? &info : nullptr, bytes, outcome);
    if (error && exists && outcome == Replace::Impossible)
        return writeInPlace(target, bytes);
    return error;
}

} // namespace

int WriteFileSafely(const std::string &path, std::string_view bytes) noexcept
{
    try {
        return writeSafely(path, bytes);
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    } catch (const std::length_error &) {
        return ENOMEM;
    }
}

} // namespace platform
