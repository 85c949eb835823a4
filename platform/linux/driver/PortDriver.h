// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/PortObserver.h"
#include "platform/linux/driver/PortTrace.h"
#include "platform/linux/driver/VcdDump.h"
#include "platform/linux/driver/VirtualPort.h"
#include "platform/linux/driver/WriteHistory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace backends {

// The port driver that a started service runs: the back end and the trace that its driver file
// chooses. Loaded by the start, unloaded by the stop.
class PortDriver
{
public:
    // Reads the driver file at imagePath and opens what it chooses. On failure returns null and
    // fills error with the system code and the reason. An output (trace, vcd) that would write
    // over the driver file, one of programFiles or the other output is left off, and the
    // description says why. A Value Change Dump names the data lines lineNames.
    static std::unique_ptr<PortDriver> start(platform::LinuxSystem &system,
                                             const std::string &imagePath, DriverError &error,
                                             const std::vector<ProgramFile> &programFiles = {},
                                             const VcdLineNames &lineNames = DataLineNames);
    ~PortDriver();
    PortDriver(const PortDriver &) = delete;
    PortDriver &operator=(const PortDriver &) = delete;

    // One write of width 0, 1 or 2 to a port of the I/O space; anything else is refused (false)
    // and goes nowhere.
    bool write(DWORD port, DWORD width, DWORD value) noexcept
    {
        if (port > 0xFFFF || width > 2)
            return false;
        if (m_observer.written)
            m_observer.written(m_observer.context, WORD(port), width, value);
        if (m_trace)
            m_trace->record(WORD(port), width, value);
        if (m_vcd)
            m_vcd->record(WORD(port), width, value);
        m_backend->write(WORD(port), width, value);
        noteData(WORD(port), width, value);
        return true;
    }

    // One read of width 0, 1 or 2 at a port of the I/O space, from the back end; never traced.
    // The caller refuses any other width or port.
    PortInput read(DWORD port, DWORD width) noexcept { return m_backend->read(WORD(port), width); }

    void setObserver(PortObserver observer) { m_observer = observer; }
    PortKind kind() const { return m_kind; }
    // The emulated port, when that is the back end.
    const VirtualPort *virtualPort() const;
    VirtualPort *virtualPort();
    platform::Text description() const;
    // The rig in a few words of the driver file's own, its kind and device ("ppdev
    // /dev/parport0"); empty on the virtual port.
    const std::string &rig() const { return m_rig; }
    // The data register's address, and its value as last written (0 before any write).
    WORD dataPort() const { return m_dataPort; }
    BYTE data() const;

    // Keeps the recent writes to the data register from now on, with their times (empty, from
    // the register's last written value), or drops them. Off at the start: until asked, a write
    // costs no more than a comparison and a byte stored.
    void keepHistory(bool on);
    // Null while no history is kept.
    const WriteHistory *history() const;
    // Now, in the history's time: microseconds since the driver started.
    std::uint64_t elapsedMicroseconds() const;

    // Why writes fail since the start (a device unplugged); empty while they arrive.
    platform::Text failure() const { return m_backend->failure(); }

private:
    explicit PortDriver(platform::LinuxSystem &system)
        : m_system(system)
    {}

    // The data register's last value, and its history while kept; the virtual port keeps both
    // itself.
    void noteData(WORD port, DWORD width, DWORD value) noexcept
    {
        if (m_kind == PortKind::Virtual)
            return;
        const DWORD offset = DWORD(m_dataPort) - DWORD(port);
        if (offset >= (DWORD(1) << width))
            return;
        m_data = BYTE((value >> (8 * offset)) & 0xFF);
        if (m_history) [[unlikely]]
            m_history->record(elapsedMicroseconds(), m_data);
    }

    platform::LinuxSystem &m_system;
    std::uint64_t m_start = 0;
    std::string m_rig;
    WORD m_dataPort = DefaultBase;
    BYTE m_data = 0;
    std::unique_ptr<WriteHistory> m_history;

    PortKind m_kind = PortKind::Virtual;
    std::unique_ptr<PortBackend> m_backend;
    std::unique_ptr<PortTrace> m_trace;
    std::unique_ptr<VcdDump> m_vcd;
    PortObserver m_observer;
    std::vector<platform::Text> m_outputsRefused; // why an output is off, for the description
};

} // namespace backends
