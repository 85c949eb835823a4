// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/Privileges.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Gives up what the calling thread was raised with, then reads the result back from the kernel
// instead of trusting the calls. DropPrivileges() works from what needs privilege to what does
// not: bounding set, ambient set, group ids, user ids, then the remaining capability sets.
// ThreadCapabilities() serves it twice, first to see whether the bounding set can be emptied and
// later to confirm that nothing is left. The last check covers the other threads through /proc,
// and the first step that fails ends the run with its reason.
std::uint64_t joined(std::uint32_t low, std::uint32_t high)
{
    return std::uint64_t(high) << 32 | low;
}

// Reads errno, so it has to run right after the call that failed, before another one overwrites
// the value.
std::string failure(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Whether a thread of this process other than the caller holds a capability, from its status in
// /proc (capset reaches the calling thread only).
bool otherThreadRaised(std::string &which)
{
    DIR *tasks = ::opendir("/proc/self/task");
    // A task list that cannot be read counts as raised: the caller gets a refusal, not an unproven
    // success.
    if (!tasks) {
        which = "/proc/self/task cannot be read";
        return true;
    }
    const std::string self = std::to_string(::syscall(SYS_gettid));
    bool raised = false;
    while (const dirent *entry = ::readdir(tasks)) {
        const std::string task = entry->d_name;
        if (task == "." || task == ".." || task == self)
            continue;
        std::ifstream status("/proc/self/task/" + task + "/status");
        for (std::string line; std::getline(status, line);) {
            const bool capabilitySet = line.starts_with("CapEff:") || line.starts_with("CapPrm:") ||
                                       line.starts_with("CapAmb:");
            // Position 7 is just past the label, as "CapEff:" has seven characters. The rest is a
            // hexadecimal mask, so a character other than 0, tab or space means a held capability:
            // 0000000000200000 is caught by its 2.
            if (capabilitySet && line.find_first_not_of("0\t ", 7) != std::string::npos) {
                raised = true;
                which = "thread " + task + " keeps its capabilities";
            }
        }
    }
    ::closedir(tasks);
    return raised;
}

} // namespace

Capabilities ThreadCapabilities()
{
    // Version 3 of the call carries each 64-bit set as two 32-bit halves, hence the two data
    // elements; pid 0 means the calling thread.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    Capabilities sets;
    if (::syscall(SYS_capget, &header, data) != 0)
        return sets;
    sets.effective = joined(data[0].effective, data[1].effective);
    sets.permitted = joined(data[0].permitted, data[1].permitted);
    sets.inheritable = joined(data[0].inheritable, data[1].inheritable);
    // The ambient set is not part of capget's data and is asked for bit by bit. Numbers the kernel
    // does not know return -1, not 1, and leave their bit clear.
    for (int capability = 0; capability < 64; ++capability)
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, capability, 0, 0) == 1)
            sets.ambient |= std::uint64_t(1) << capability;
    return sets;
}

std::string DropPrivileges()
{
    // The bounding set limits what a program started later may gain; emptying it takes
    // CAP_SETPCAP, which a file capability for port access does not give.
    if (ThreadCapabilities().effective & (std::uint64_t(1) << CAP_SETPCAP)) {
        // The read fails for the first number past the kernel's last capability, which ends the
        // loop without a fixed count.
        for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
            if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                return failure("the bounding set");
    }
    // EINVAL is let through because a kernel without ambient capabilities answers so, and then
    // there are none to clear.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return failure("the ambient capabilities");

    // The group first: without the user id's privileges the group could no longer change.
    const gid_t group = ::getgid();
    const uid_t user = ::getuid();
    if (::setresgid(group, group, group) != 0)
        return failure("setresgid");
    // All three ids are set, since a saved id left behind would let the process switch back to it.
    if (::setresuid(user, user, user) != 0)
        return failure("setresuid");

    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return failure("capset");

    const Capabilities left = ThreadCapabilities();
    if (left.effective != 0 || left.permitted != 0 || left.inheritable != 0 || left.ambient != 0)
        return "the capabilities are still held";
    uid_t users[3];
    gid_t groups[3];
    if (::getresuid(&users[0], &users[1], &users[2]) != 0 ||
        ::getresgid(&groups[0], &groups[1], &groups[2]) != 0)
        return failure("getresuid");
    for (int i = 0; i < 3; ++i)
        if (users[i] != user || groups[i] != group)
            return "the user or group id is still raised";
    std::string which;
    // The C library applies the id changes to all threads, but the raw capset above reached this
    // one only, so the others are looked at, not changed.
    if (otherThreadRaised(which))
        return which;
    return {};
}

} // namespace platform
