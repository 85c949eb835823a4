// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Giving up the privileges that a file capability, setuid or setgid raised the program with, once
// the driver has taken what it needs of them.
namespace platform {

// Capability sets as masks of 1 << CAP_...
struct Capabilities
{
    std::uint64_t effective = 0;
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
    std::uint64_t ambient = 0;
};

// The calling thread's capabilities; all zero when they cannot be read.
Capabilities ThreadCapabilities();

// Gives up every raised privilege for good and for every thread of the process: the real user
// and group ids become the effective and saved ones, and the effective, permitted, inheritable
// and ambient capabilities are emptied (the bounding set too, where the capabilities allow it).
// What the kernel granted before stays granted: an ioperm range is the thread's until it is
// withdrawn. Returns "" once nothing is raised in any thread, else why not: the caller must not
// go on then.
std::string DropPrivileges();

} // namespace platform
