// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverError.h"

#include <cstdint>
#include <memory>

namespace backends {

// The driver's record of every write it receives, one line each, appended and flushed as it
// happens: "<µs since the driver started> <port, hex> <width> <value, 8 hex digits>".
// A write to the file that fails is lost, never reported to the writer.
//
// On request the time has three decimals, to the nanosecond ("1534.217 378 0 00000001"): still
// microseconds, so that a reader of the whole number reads the same, but fine enough to show a
// driver's set-up of a few hundred nanoseconds. Those times come from the monotonic clock in
// nanoseconds, the one that LinuxSystem's microseconds are read from.
enum class TraceStamp {
    Microseconds,
    Nanoseconds,
};

class PortTrace
{
public:
    using NanosecondClock = std::uint64_t (*)() noexcept;
    static std::uint64_t monotonicNanoseconds() noexcept;

    static std::unique_ptr<PortTrace> open(platform::LinuxSystem &system, const std::string &path,
                                           std::uint64_t startMicroseconds, DriverError &error,
                                           TraceStamp stamp = TraceStamp::Microseconds,
                                           NanosecondClock nanoseconds = monotonicNanoseconds);
    ~PortTrace();
    PortTrace(const PortTrace &) = delete;
    PortTrace &operator=(const PortTrace &) = delete;

    void record(WORD port, DWORD width, DWORD value) noexcept;
    const std::string &path() const { return m_path; }

    static constexpr std::size_t MaxLineLength = 40;
    // Writes one line, newline included, into buffer; returns its length.
    static std::size_t formatLine(char *buffer, std::uint64_t microseconds, WORD port, DWORD width,
                                  DWORD value) noexcept;
    // The same with the time in nanoseconds, written as microseconds with three decimals.
    static std::size_t formatFineLine(char *buffer, std::uint64_t nanoseconds, WORD port,
                                      DWORD width, DWORD value) noexcept;

private:
    PortTrace(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start,
              TraceStamp stamp, NanosecondClock nanoseconds);

    platform::LinuxSystem &m_system;
    int m_fd;
    std::string m_path;
    std::uint64_t m_start;
    TraceStamp m_stamp;
    NanosecondClock m_nanoseconds;
};

} // namespace backends
