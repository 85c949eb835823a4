// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/SimOutputPort.h"

#include "port/tavrenio.h"
#include "tests/sim/SimLoop.h"

namespace sim {

// Passes writes to the port layer and charges their time to the loop's clock, through waits that
// deliver no messages.
void SimOutputPort::write(std::int32_t port, std::int32_t width, std::int32_t value)
{
    tavrenio::PortWriteX(port, width, value);
    if (writeCostNs)
        m_loop.waitUntilNs(m_loop.nowNs() + writeCostNs());
}

std::int64_t SimOutputPort::now()
{
    return std::int64_t(m_loop.nowNs());
}

void SimOutputPort::waitUntil(std::int64_t deadline)
{
    m_loop.waitUntilNs(std::uint64_t(deadline));
    // Lateness is added to the clock after the wait, so a deadline already past is late too.
    if (waitLateNs)
        m_loop.waitUntilNs(m_loop.nowNs() + waitLateNs());
}

} // namespace sim
