// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace guest {

// One boot of Debian's kernel under QEMU's software emulation, with the guest program and its
// init in an initramfs: PVH entry, qboot firmware (which leaves the parallel port alone), the
// serial console on stdout, no reboot. A boot that does not power off in time is killed.
class GuestMachine
{
public:
    // mode goes to the guest program; work is a folder for the archive, outputs and logs.
    GuestMachine(std::string mode, std::string work);

    // Devices and their back ends, as QEMU arguments.
    void addArguments(const std::vector<std::string> &arguments);
    // A QEMU trace event to record in traceLog().
    void trace(const std::string &event);

    struct Result
    {
        bool poweredOff = false;          // false: killed at the time limit, or QEMU failed
        double seconds = 0;               // from QEMU's start to its exit
        double initSeconds = -1;          // guest uptime when init began
        std::vector<std::string> console; // lines, without line ends
        std::string qemuErrors;
    };
    Result boot(double timeLimitSeconds);

    std::string traceLog() const;
    std::string file(const std::string &name) const { return m_work + "/" + name; }

private:
    std::string m_mode;
    std::string m_work;
    std::vector<std::string> m_arguments;
};

// Where the build put what a boot needs.
std::string kernelFolder();

} // namespace guest
