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
class PortTrace
{
public:
    static std::unique_ptr<PortTrace> open(platform::LinuxSystem &system, const std::string &path,
                                           std::uint64_t startMicroseconds, DriverError &error);
    ~PortTrace();
    PortTrace(const PortTrace &) = delete;
    PortTrace &operator=(const PortTrace &) = delete;

    void record(WORD port, DWORD width, DWORD value) noexcept;
    const std::string &path() const { return m_path; }

    static constexpr std::size_t MaxLineLength = 40;
    // Writes one line, newline included, into buffer; returns its length.
    static std::size_t formatLine(char *buffer, std::uint64_t microseconds, WORD port, DWORD width,
                                  DWORD value) noexcept;

private:
    PortTrace(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start);

    platform::LinuxSystem &m_system;
    int m_fd;
    std::string m_path;
    std::uint64_t m_start;
};

} // namespace backends
