// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"
#include "platform/linux/LinuxSystem.h"

namespace platform {

// The calling thread's scheduling as SetThreadPriority asks for it: time critical is the lowest
// real-time priority, or else the lowest nice value allowed; the other levels are ordinary
// scheduling. Threads started later begin with ordinary scheduling; the timer slack stays at its
// least. Failures to change it are ignored.
class ThreadPriority
{
public:
    explicit ThreadPriority(LinuxSystem &system)
        : m_system(system)
    {}

    // 0, or ERROR_INVALID_PARAMETER for a level that does not exist.
    DWORD set(int priority);

private:
    void keepTimerSlack();

    LinuxSystem &m_system;
    bool m_raised = false;
};

} // namespace platform
