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
            const int lowest = m_system.lowestNiceAllowed();
            if (lowest < m_system.niceValue())
                m_system.setNiceValue(lowest);
        }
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
        }
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

} // namespace platform
