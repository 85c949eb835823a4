// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/WriteHistory.h"

#include <bit>

namespace backends {

// Rounds the ring up to a power of two, at least 2, so that m_mask can wrap indexes: capacity 5
// gives 8 entries and mask 7.
WriteHistory::WriteHistory(std::size_t capacity, platform::BYTE initial)
    : m_entries(new Entry[std::bit_ceil(capacity < 2 ? std::size_t(2) : capacity)])
    , m_mask(std::bit_ceil(capacity < 2 ? std::size_t(2) : capacity) - 1)
    , m_before(initial)
{}

} // namespace backends
