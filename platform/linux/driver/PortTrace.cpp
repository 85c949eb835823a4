#include "platform/linux/driver/PortTrace.h"

#include <cerrno>

namespace backends {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace

std::unique_ptr<PortTrace> PortTrace::open(platform::LinuxSystem &system, const std::string &path,
                                           std::uint64_t startMicroseconds, DriverError &error)
{
    int fd = -1;
    const int failure = system.openAppend(path, fd);
    if (failure == 0)
        return std::unique_ptr<PortTrace>(new PortTrace(system, fd, path, startMicroseconds));
    const std::string shown = shownPath(path);
    switch (failure) {
    case ENOENT:
    case ENOTDIR:
        error = {platform::ERROR_PATH_NOT_FOUND,
                 "La cartella del file di traccia " + shown +
                     " non esiste: crearla o correggere trace in tavrenio.sys."};
        break;
    case EACCES:
    case EPERM:
        error = {platform::ERROR_ACCESS_DENIED,
                 "Permesso negato sul file di traccia " + shown +
                     ": scegliere in trace un file in una cartella scrivibile."};
        break;
    case EROFS:
        error = {platform::ERROR_ACCESS_DENIED,
                 "Il file di traccia " + shown +
                     " è su un file system in sola lettura: scegliere in trace un file altrove."};
        break;
    case EISDIR:
        error = {platform::ERROR_ACCESS_DENIED,
                 "Il file di traccia " + shown +
                     " è una cartella: indicare in trace il nome di un file."};
        break;
    case ENOSPC:
    case EDQUOT:
        error = {systemCode(failure), "Impossibile creare il file di traccia " + shown + ": " +
                                          errnoMeaning(failure) +
                                          ". Liberare spazio o togliere trace da tavrenio.sys."};
        break;
    default:
        error = {systemCode(failure), "Impossibile aprire il file di traccia " + shown + ": " +
                                          errnoMeaning(failure) + "."};
        break;
    }
    return nullptr;
}

PortTrace::PortTrace(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start)
    : m_system(system)
    , m_fd(fd)
    , m_path(std::move(path))
    , m_start(start)
{}

PortTrace::~PortTrace()
{
    m_system.closeFile(m_fd);
}

void PortTrace::record(WORD port, DWORD width, DWORD value) noexcept
{
    const std::uint64_t now = m_system.monotonicMicroseconds();
    char line[MaxLineLength];
    const std::size_t length =
        formatLine(line, now >= m_start ? now - m_start : 0, port, width, value);
    m_system.writeAll(m_fd, line, length);
}

std::size_t PortTrace::formatLine(char *buffer, std::uint64_t microseconds, WORD port, DWORD width,
                                  DWORD value) noexcept
{
    std::size_t n = 0;
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = char('0' + microseconds % 10);
        microseconds /= 10;
    } while (microseconds != 0);
    while (count > 0)
        buffer[n++] = digits[--count];
    buffer[n++] = ' ';
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (port >> shift) & 0xF;
        if (digit == 0 && leading && shift != 0)
            continue;
        leading = false;
        buffer[n++] = HexDigits[digit];
    }
    buffer[n++] = ' ';
    buffer[n++] = char('0' + (width % 10));
    buffer[n++] = ' ';
    for (int shift = 28; shift >= 0; shift -= 4)
        buffer[n++] = HexDigits[(value >> shift) & 0xF];
    buffer[n++] = '\n';
    return n;
}

} // namespace backends
