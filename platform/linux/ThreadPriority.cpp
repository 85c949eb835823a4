// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThreadPriority.h"

namespace platform {

DWORD ThreadPriority::set(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_TIME_CRITICAL:
        if (m_raised)
            return ERROR_SUCCESS;
        m_raised = true;
        // The lowest real-time priority already comes before every ordinary thread, and leaves
        // the kernel's own real-time threads alone.
        if (m_system.setFifoPriority(1) != 0) {
            m_system.setNormalScheduling(); // so that later threads start at the normal nice value
            const int lowest = m_system.lowestNiceAllowed();
            if (lowest < m_system.niceValue())
                m_system.setNiceValue(lowest);
        }
        keepTimerSlack();
        return ERROR_SUCCESS;
    case -15: // idle
    case -2:  // lowest
    case -1:  // below normal
    case THREAD_PRIORITY_NORMAL:
    case 1: // above normal
    case 2: // highest
        if (m_raised) {
            m_raised = false;
            m_system.setNormalScheduling();
            keepTimerSlack();
        }
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

void ThreadPriority::keepTimerSlack()
{
    // A change of policy puts the thread's timer slack back to the kernel's default (50 µs), and
    // the 1 ms sleeps of a pause need the least. A real-time thread has none, whatever is set.
    m_system.setTimerSlack(1);
}

} // namespace platform
