// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PreciseWait.h"

#include "platform/PauseGrid.h"

namespace platform {

// Sleeps to 200 µs before the deadline, so that the spin absorbs a late wake-up.
void waitUntilPreciseNs(std::int64_t deadline)
{
    if (deadline - monotonicNs() > SpinNs)
        sleepUntilNs(deadline - SpinNs);
    while (monotonicNs() < deadline) {
    }
}

} // namespace platform
