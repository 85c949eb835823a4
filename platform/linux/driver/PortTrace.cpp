// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/PortTrace.h"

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
    error = outputFileError(failure, path, "file di traccia", "trace");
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
