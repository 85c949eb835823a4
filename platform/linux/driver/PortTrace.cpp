// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/PortTrace.h"

#include <time.h>

namespace backends {

namespace {

// Appends one text line to a file for each port write, stamped with the time since a start value
// the caller supplies. Opening goes through LinuxSystem and yields either an object that owns the
// descriptor until its destructor closes it, or null with the error filled in. Each record reads
// the clock its stamp calls for, has the matching formatter build the whole line in a stack
// buffer, and passes it on in one call.
constexpr char HexDigits[] = "0123456789ABCDEF";

std::size_t decimal(char *buffer, std::uint64_t value, std::size_t leastDigits = 1) noexcept
{
    // Twenty digits hold the largest 64-bit value, 18446744073709551615. They come out lowest
    // first and are copied back reversed; leastDigits pads with zeros, so 7 with 3 gives "007".
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 || count < leastDigits);
    std::size_t n = 0;
    while (count > 0)
        buffer[n++] = digits[--count];
    return n;
}

// " <port> <width> <value>\n", after the time.
std::size_t formatWrite(char *buffer, WORD port, DWORD width, DWORD value) noexcept
{
    std::size_t n = 0;
    buffer[n++] = ' ';
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (port >> shift) & 0xF;
        // Skips leading zeros, so 0x0378 prints as "378"; the last digit is always written, so
        // port 0 prints as "0".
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

} // namespace

std::uint64_t PortTrace::monotonicNanoseconds() noexcept
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

std::unique_ptr<PortTrace> PortTrace::open(platform::LinuxSystem &system, const std::string &path,
                                           std::uint64_t startMicroseconds, DriverError &error,
                                           TraceStamp stamp, NanosecondClock nanoseconds)
{
    int fd = -1;
    const int failure = system.openAppend(path, fd);
    if (failure == 0)
        return std::unique_ptr<PortTrace>(
            new PortTrace(system, fd, path, startMicroseconds, stamp, nanoseconds));
    error = outputFileError(failure, path, MORADEL_TEXT("CoreTexts", "file di traccia"), "trace");
    return nullptr;
}

PortTrace::PortTrace(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start,
                     TraceStamp stamp, NanosecondClock nanoseconds)
    : m_system(system)
    , m_fd(fd)
    , m_path(std::move(path))
    , m_start(start)
    , m_stamp(stamp)
    , m_nanoseconds(nanoseconds)
{}

PortTrace::~PortTrace()
{
    m_system.closeFile(m_fd);
}

void PortTrace::record(WORD port, DWORD width, DWORD value) noexcept
{
    // The longest line is 38 bytes, from the fine format: 17 digits, a point, 3 decimals and 17
    // bytes from formatWrite. No terminating null is added, so the length must travel with the
    // buffer.
    char line[MaxLineLength];
    std::size_t length = 0;
    if (m_stamp == TraceStamp::Nanoseconds) {
        const std::uint64_t now = m_nanoseconds();
        const std::uint64_t start = m_start * 1000;
        // A clock reading before the start counts as 0, since the unsigned difference would wrap
        // to a huge time.
        length = formatFineLine(line, now >= start ? now - start : 0, port, width, value);
    } else {
        const std::uint64_t now = m_system.monotonicMicroseconds();
        length = formatLine(line, now >= m_start ? now - m_start : 0, port, width, value);
    }
    m_system.writeAll(m_fd, line, length);
}

std::size_t PortTrace::formatLine(char *buffer, std::uint64_t microseconds, WORD port, DWORD width,
                                  DWORD value) noexcept
{
    const std::size_t n = decimal(buffer, microseconds);
    return n + formatWrite(buffer + n, port, width, value);
}

std::size_t PortTrace::formatFineLine(char *buffer, std::uint64_t nanoseconds, WORD port,
                                      DWORD width, DWORD value) noexcept
{
    std::size_t n = decimal(buffer, nanoseconds / 1000);
    buffer[n++] = '.';
    // The padding keeps the decimals in place: 1534007 ns is "1534.007", not "1534.7".
    n += decimal(buffer + n, nanoseconds % 1000, 3);
    return n + formatWrite(buffer + n, port, width, value);
}

} // namespace backends
