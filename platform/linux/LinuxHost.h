// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"
#include "platform/WinApi.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortObserver.h"
#include "platform/linux/driver/VcdEncoder.h"
#include "platform/linux/driver/WriteHistory.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What the program runs on: the service table of this process (ServiceTable), the device of the
// port driver that a service start loads (DriverDevice), thread priorities (ThreadPriority), and
// the executable's path and platform.
class LinuxHost : public WinApi
{
public:
    LinuxHost();
    // On a stand-in for the system calls (tests, benchmarks); it must outlive the host.
    explicit LinuxHost(LinuxSystem &system);
    ~LinuxHost() override;
    LinuxHost(const LinuxHost &) = delete;
    LinuxHost &operator=(const LinuxHost &) = delete;

    // Why the driver could not be started, or why the running one's writes fail (a device
    // unplugged), one line with the fix; empty while it runs and its writes arrive.
    Text driverFailure() const;
    // What the running driver drives, one line; empty when none runs.
    Text driverDescription() const;

    // Told of every write that the running driver accepts, from a driver request or from a port
    // instruction while direct access is granted. Stays set across driver restarts; {} clears.
    void setPortObserver(backends::PortObserver observer);
    // Whether the running driver keeps its recent writes to the data register, with their times
    // (off at first), on whichever back end. Stays set across driver restarts.
    void keepWriteHistory(bool on);
    struct VirtualPortState
    {
        WORD base = 0;
        std::array<BYTE, 8> registers = {}; // base, base + 1, ... as last written
        // The recent writes while they are kept, else null; valid until the driver stops.
        const backends::WriteHistory *history = nullptr;
        std::uint64_t now = 0; // microseconds since the driver started, the history's time
    };
    // The state of the virtual port, while a driver on the virtual port runs.
    std::optional<VirtualPortState> virtualPortState() const;
    // The same of the port that the running driver drives, on any back end; a real one's
    // registers hold only the data register as last written.
    struct PortState : VirtualPortState
    {
        backends::PortKind kind = backends::PortKind::Virtual;
        // The rig in a few words ("ppdev /dev/parport0"), empty on the virtual port; valid until
        // the driver stops.
        std::string_view rig;
    };
    std::optional<PortState> portState() const;
    // Presses or releases the virtual machine's emergency button (its status line reads high
    // while it is pressed); nothing on another back end. Whether a virtual port took it.
    bool pressVirtualEmergency(bool pressed);
    // The program's own files, which the driver file's outputs may never write over: set before
    // the driver starts, so that it leaves such an output off and says why.
    void setProgramFiles(const std::string &settingsFile, const std::string &workingSequenceFile);
    // What the driver's Value Change Dump calls the data lines (D0 to D7 unless the rig says
    // otherwise): set before the driver starts.
    void setLineNames(const backends::VcdLineNames &names);
    // Whether the running driver has granted direct access (driver function 3).
    bool directAccessGranted() const;

    BOOL GetVersionExA(OSVERSIONINFOA *info) override;
    DWORD GetModuleFileNameA(HMODULE module, char *fileName, DWORD size) override;
    DWORD GetLastError() override;
    SC_HANDLE OpenSCManagerA(const char *machine, const char *database, DWORD access) override;
    SC_HANDLE CreateServiceA(SC_HANDLE manager, const char *name, const char *displayName,
                             DWORD access, DWORD serviceType, DWORD startType, DWORD errorControl,
                             const char *binaryPath, const char *loadOrderGroup, DWORD *tagId,
                             const char *dependencies, const char *startName,
                             const char *password) override;
    SC_HANDLE OpenServiceA(SC_HANDLE manager, const char *name, DWORD access) override;
    BOOL StartServiceA(SC_HANDLE service, DWORD argc, const char **argv) override;
    BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status) override;
    BOOL DeleteService(SC_HANDLE service) override;
    BOOL CloseServiceHandle(SC_HANDLE handle) override;
    HANDLE CreateFileA(const char *fileName, DWORD access, DWORD shareMode, void *security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD code, void *in, DWORD inSize, void *out,
                         DWORD outSize, DWORD *returned, void *overlapped) override;
    void PortOutByte(WORD port, BYTE value) override;
    void PortOutWord(WORD port, WORD value) override;
    void PortOutDword(WORD port, DWORD value) override;
    BOOL PortInByte(WORD port, BYTE *value) override;
    BOOL PortInWord(WORD port, WORD *value) override;
    BOOL PortInDword(WORD port, DWORD *value) override;
    HANDLE GetCurrentThread() override;
    BOOL SetThreadPriority(HANDLE thread, int priority) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
