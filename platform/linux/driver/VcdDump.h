// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverError.h"
#include "platform/linux/driver/VcdEncoder.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace backends {

// The driver's Value Change Dump of the data lines of one port register (the port's base),
// written while the driver runs: a new file at the start, each change written through to the
// file as it happens, so that a crash loses at most the last write, and the final timestamp when
// the driver stops. Like the trace, a write to the file that fails is lost, never reported to
// the writer; recording allocates nothing.
class VcdDump
{
public:
    // initial: the register's value at the start, when known; names: the data lines' names.
    static std::unique_ptr<VcdDump> open(platform::LinuxSystem &system, const std::string &path,
                                         std::uint64_t startMicroseconds, WORD port,
                                         std::optional<BYTE> initial, bool withVector,
                                         const std::string &comment, DriverError &error,
                                         const VcdLineNames &names = DataLineNames);
    ~VcdDump();
    VcdDump(const VcdDump &) = delete;
    VcdDump &operator=(const VcdDump &) = delete;

    void record(WORD port, DWORD width, DWORD value) noexcept;
    const std::string &path() const { return m_path; }

private:
    VcdDump(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start, WORD port,
            bool withVector);
    std::uint64_t elapsed() const noexcept;

    platform::LinuxSystem &m_system;
    int m_fd;
    std::string m_path;
    std::uint64_t m_start;
    WORD m_port;
    VcdEncoder m_encoder;
};

} // namespace backends
