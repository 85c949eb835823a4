// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DriverError.h"

#include <cstdint>

namespace backends {

// The writes of a back end that never reached its device, and its reads that failed, kept so that
// the description can say so: a device unplugged during a run fails every write from then on, and
// the panel goes on.
class WriteFailures
{
public:
    void record(int errnoValue) noexcept
    {
        ++m_count;
        m_last = errnoValue;
    }

    void recordRead(int errnoValue) noexcept
    {
        ++m_readCount;
        m_lastRead = errnoValue;
    }

    std::uint64_t count() const { return m_count; }
    std::uint64_t readCount() const { return m_readCount; }

    // Empty while every write has arrived and every read worked; else a sentence that says how
    // many writes were lost on their way to the device (destination: "al chip …"), why, and fix,
    // and one that says how many reads failed and why.
    platform::Text text(const platform::Text &destination, const platform::Text &fix) const;

private:
    std::uint64_t m_count = 0;
    int m_last = 0;
    std::uint64_t m_readCount = 0;
    int m_lastRead = 0;
};

} // namespace backends
