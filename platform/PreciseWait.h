// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace platform {

// Waits to an absolute time of the monotonic clock (platform::monotonicNs), for the short
// intervals of a driver's pulse: sleeps while the deadline is far and spins for the last
// SpinNs, so that it ends within a microsecond or two of the deadline instead of a wake-up's
// latency later. Never returns before the deadline; a deadline already past returns at once.
// Handles no message.
inline constexpr std::int64_t SpinNs = 200'000;
void waitUntilPreciseNs(std::int64_t deadline);

} // namespace platform
