// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace backends {

// The recent writes that reached the data register of the virtual port, each with its time and
// the byte the register then held, in a ring of fixed size allocated once: recording allocates
// nothing and never fails, the oldest write simply gives way.
//
// The port is written and the ring read on the one main thread (the motion loops deliver the
// window's timer ticks between two writes), so nothing here is locked.
class WriteHistory
{
public:
    struct Entry
    {
        std::uint64_t microseconds = 0; // since the driver started, as in the trace
        platform::BYTE data = 0;        // the data register after the write
    };

    // capacity is rounded up to a power of two; initial is the register's value before any write.
    explicit WriteHistory(std::size_t capacity, platform::BYTE initial = 0);

    void record(std::uint64_t microseconds, platform::BYTE data) noexcept
    {
        Entry &slot = m_entries[std::size_t(m_count) & m_mask];
        if (m_count > m_mask)
            m_before = slot.data;
        slot = {microseconds, data};
        ++m_count;
    }

    std::size_t capacity() const { return m_mask + 1; }
    // Writes recorded since the start, including those the ring no longer holds.
    std::uint64_t count() const { return m_count; }
    // The number of the oldest write still held; writes first() to count() - 1 can be read.
    std::uint64_t first() const { return m_count > m_mask ? m_count - m_mask - 1 : 0; }
    const Entry &at(std::uint64_t number) const { return m_entries[std::size_t(number) & m_mask]; }
    // The register's value just before write first().
    platform::BYTE before() const { return m_before; }

private:
    std::unique_ptr<Entry[]> m_entries;
    std::size_t m_mask;
    std::uint64_t m_count = 0;
    platform::BYTE m_before;
};

} // namespace backends
