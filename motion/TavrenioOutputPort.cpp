// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/TavrenioOutputPort.h"

#include "platform/PauseGrid.h"
#include "platform/PreciseWait.h"
#include "port/tavrenio.h"

namespace motion {

void TavrenioOutputPort::write(std::int32_t port, std::int32_t width, std::int32_t value)
{
    tavrenio::PortWriteX(port, width, value);
}

std::int64_t TavrenioOutputPort::now()
{
    return platform::monotonicNs();
}

void TavrenioOutputPort::waitUntil(std::int64_t deadline)
{
    // The deadline is a point on the clock that now() reads, not a duration: a caller adds its
    // pause to a stamp from now().
    platform::waitUntilPreciseNs(deadline);
}

} // namespace motion
