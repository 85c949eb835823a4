// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/PhaseOutput.h"

#include <cstdint>
#include <functional>

namespace sim {

class SimLoop;

// The output port on the simulated loop: each write goes through the port access layer, as the
// program's does, and the clock and the waits are the loop's, to the nanosecond. By default a
// write takes no time and a wait ends at its deadline; a test may make them late, as a busy
// machine is, to see that every interval is counted from the moment a write returned.
class SimOutputPort final : public motion::OutputPort
{
public:
    explicit SimOutputPort(SimLoop &loop)
        : m_loop(loop)
    {}

    void write(std::int32_t port, std::int32_t width, std::int32_t value) override;
    std::int64_t now() override;
    void waitUntil(std::int64_t deadline) override;

    // How long each write takes to return, in nanoseconds, after it reached the port.
    std::function<std::uint64_t()> writeCostNs;
    // How much later than its deadline each wait returns.
    std::function<std::uint64_t()> waitLateNs;

private:
    SimLoop &m_loop;
};

} // namespace sim
