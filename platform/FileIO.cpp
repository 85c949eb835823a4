#include "platform/FileIO.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes over the file from its start and cuts it to the new length: its name, links, owner,
// mode and any other attribute stay. Shrinking or keeping the size needs no new space on disk.
int writeInPlace(const std::string &path, std::string_view bytes)
{
    FileDescriptor file;
    struct stat info = {};
    if (const int error = openRegular(path, O_WRONLY, file, info))
        return error;
    int error = writeAll(file.get(), bytes);
    if (!error && ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    const int closed = file.close();
    return error ? error : closed;
}

bool isPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// How a replace failed: whether the folder refused it (nothing was changed then).
enum class Replace { Done, FolderRefused };

// Writes a new file beside `target` and renames it over. `existing`: the file it replaces.
int replace(const std::string &target, const struct stat *existing, std::string_view bytes,
            Replace &outcome)
{
    outcome = Replace::Done;
    const auto slash = target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                    std::to_string(counter++) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno == EEXIST)
            continue;
        const int error = errno;
        if (isPermission(error))
            outcome = Replace::FolderRefused;
        return error;
    }
    if (fd < 0)
        return EEXIST;
    FileDescriptor file(fd);

    int error = writeAll(fd, bytes);
    if (!error && existing) {
        // The owner first: changing it clears the set-user and set-group bits that the mode then
        // puts back. Whatever the process may not change stays as the new file has it.
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), existing->st_gid));
        static_cast<void>(::fchmod(fd, existing->st_mode & 07777));
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (const int closed = file.close(); !error)
        error = closed;
    // A folder with the sticky bit (like /tmp) lets only a file's owner rename over it.
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        if (isPermission(error))
            outcome = Replace::FolderRefused;
    }
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace

int WriteFileSafely(const std::string &path, std::string_view bytes)
{
    std::string target = path;
    struct stat info = {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Save what the link points at, not the link.
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved))
            target = resolved;
    }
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
    if (error && exists && outcome == Replace::FolderRefused)
        return writeInPlace(target, bytes);
    return error;
}

} // namespace platform
