// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace motion {

// How late the wake-ups of a run of pauses were: every lateness kept, in nanoseconds, so that the
// percentiles are exact.
class LatencyStats
{
public:
    // A wake-up this late; one before its deadline counts as on time.
    void add(std::int64_t latenessNs);
    void clear() { m_samples.clear(); }
    std::size_t count() const { return m_samples.size(); }
    // Every lateness in the order of the wake-ups.
    const std::vector<std::int64_t> &samples() const { return m_samples; }
    // The smallest lateness that `percent` of the wake-ups did not exceed (nearest rank); 0 with
    // no wake-up.
    std::int64_t percentileNs(double percent) const;
    std::int64_t maxNs() const;
    // The wake-ups counted in `bins` bins of `binNs` each from 0; the last bin holds everything
    // later than the bins before it.
    std::vector<std::uint64_t> histogram(std::size_t bins, std::int64_t binNs) const;

private:
    std::vector<std::int64_t> m_samples;
    mutable std::vector<std::int64_t> m_sorted;
    mutable bool m_sortedValid = false;
};

// The fastest step rate, in steps (phases) a second, at which a step period in whole units of
// `config.unitMicroseconds` still holds what a step needs plus `latencyNs`: the STEP pulse's high
// and low times in step/dir mode, a whole unit for a phase pattern. 0 when `config` has no unit.
double SafeStepRate(const platform::OutputConfig &config, platform::OutputMode mode,
                    std::int64_t latencyNs);

// The panel's own pause, run one unit at a time for a while, and how late each unit's end came.
// Each deadline is the one the pauses' grid sets (platform::UnitPauseGrid's rules): a unit after
// the one before on the grid, and no sooner than nine tenths of a unit after the pause began; a
// wake-up more than 50 ms late starts the grid again from then. The clock and the wait are given,
// so that the test runs on a simulated clock as well as on the program's message pump.
class LatencyTest
{
public:
    // now: a monotonic clock in nanoseconds; pauseUnit: one pause of one unit, delivering the
    // window's messages while it lasts (a handler that calls stop() may run inside it).
    LatencyTest(std::int64_t unitNs, std::function<std::int64_t()> now,
                std::function<void()> pauseUnit);

    // Pauses for `durationNs`, or until stop(); the statistics start afresh. `progress` is
    // called at most every `progressNs` with the time run so far.
    void run(std::int64_t durationNs, const std::function<void(std::int64_t)> &progress = {},
             std::int64_t progressNs = 100'000'000);
    void stop() { m_stopRequested = true; }
    bool running() const { return m_running; }
    // The last run ended by stop().
    bool stopped() const { return m_stopped; }

    std::int64_t unitNs() const { return m_unitNs; }
    const LatencyStats &stats() const { return m_stats; }

private:
    std::int64_t m_unitNs;
    std::function<std::int64_t()> m_now;
    std::function<void()> m_pauseUnit;
    LatencyStats m_stats;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_stopped = false;
};

} // namespace motion
