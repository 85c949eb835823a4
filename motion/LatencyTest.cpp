// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/LatencyTest.h"

#include "platform/UnitPauseGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace motion {

// Measures how late pauses of one unit end, and derives the step rate that a given lateness still
// permits. LatencyTest::run repeats the pause, compares each wake-up with a deadline from its own
// copy of the pause grid and feeds the difference to LatencyStats, which works out percentiles,
// maximum and histogram on request. SafeStepRate stands apart: its caller supplies the latency. A
// stop request is seen between units, so the pause under way finishes first.
void LatencyStats::add(std::int64_t latenessNs)
{
    m_samples.push_back(std::max<std::int64_t>(0, latenessNs));
    m_sortedValid = false;
}

std::int64_t LatencyStats::percentileNs(double percent) const
{
    if (m_samples.empty())
        return 0;
    // Sorts a copy, since samples() promises wake-up order. clear need not touch the flag: an
    // empty set returns above and add resets it.
    if (!m_sortedValid) {
        m_sorted = m_samples;
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sortedValid = true;
    }
    const double rank =
        std::ceil(std::clamp(percent, 0.0, 100.0) / 100.0 * double(m_sorted.size()));
    // Of 10 samples, 95 percent gives ceil(9.5) = 10 and so index 9, the largest; 0 percent takes
    // the smallest.
    const std::size_t index = rank < 1 ? 0 : std::size_t(rank) - 1;
    return m_sorted[std::min(index, m_sorted.size() - 1)];
}

std::int64_t LatencyStats::maxNs() const
{
    return m_samples.empty() ? 0 : *std::max_element(m_samples.begin(), m_samples.end());
}

std::vector<std::uint64_t> LatencyStats::histogram(std::size_t bins, std::int64_t binNs) const
{
    std::vector<std::uint64_t> counts(bins, 0);
    if (bins == 0 || binNs <= 0)
        return counts;
    // With 5 bins of 1000 ns, 2500 lands in bin 2 and 9000 in bin 4. add stores no negative value,
    // so the index cannot wrap.
    for (const std::int64_t sample : m_samples)
        ++counts[std::min(std::size_t(sample / binNs), bins - 1)];
    return counts;
}

double SafeStepRate(const platform::OutputConfig &config, platform::OutputMode mode,
                    std::int64_t latencyNs)
{
    const std::int64_t unitNs = std::int64_t(config.unitMicroseconds) * 1000;
    if (unitNs <= 0)
        return 0;
    latencyNs = std::max<std::int64_t>(0, latencyNs);
    std::int64_t needed = unitNs + latencyNs;
    if (mode == platform::OutputMode::StepDir) {
        const platform::StepDirTiming &t = config.timing;
        // A reversal puts the direction's hold and set-up between a falling edge and the next
        // rising one; a test that moves to and fro reverses at every move.
        needed = t.stepHighNs + std::max(t.stepLowNs, t.dirHoldNs + t.dirSetupNs) + latencyNs;
    }
    // Rounds up to whole units: a need of 130 microseconds with units of 50 takes 3 units, about
    // 6667 steps a second.
    const std::int64_t units = std::max<std::int64_t>(1, (needed + unitNs - 1) / unitNs);
    return 1e9 / double(units * unitNs);
}

LatencyTest::LatencyTest(std::int64_t unitNs, std::function<std::int64_t()> now,
                         std::function<void()> pauseUnit)
    : m_unitNs(std::max<std::int64_t>(1, unitNs))
    , m_now(std::move(now))
    , m_pauseUnit(std::move(pauseUnit))
{}

void LatencyTest::run(std::int64_t durationNs, const std::function<void(std::int64_t)> &progress,
                      std::int64_t progressNs)
{
    if (m_running)
        return;
    m_running = true;
    // Cleared at the start, so a stop() made before the run has no effect on it.
    m_stopRequested = false;
    m_stopped = false;
    m_stats.clear();
    struct Ends
    {
        bool &running;
        ~Ends() { running = false; }
    } ends{m_running};

    const std::int64_t shortest = m_unitNs - m_unitNs / 10;
    const std::int64_t start = m_now();
    // Where the grid says the last unit ended: behind the clock by what is still to make up.
    std::int64_t grid = start;
    std::int64_t lastProgress = start;
    while (!m_stopRequested) {
        const std::int64_t begins = m_now();
        if (begins - start >= durationNs)
            break;
        if (begins - (grid + m_unitNs) > platform::UnitPauseGrid::MaxCatchUpNs)
            grid = begins;
        // When the grid lags, each unit may catch up a tenth: 2 ms behind with 1 ms units takes
        // about 20 units to recover.
        const std::int64_t deadline = std::max(grid + m_unitNs, begins + shortest);
        m_pauseUnit();
        const std::int64_t woke = m_now();
        m_stats.add(woke - deadline);
        // Advances by one unit, not to the wake-up time, so a late wake-up does not shift the
        // deadlines after it for good.
        grid += m_unitNs;
        // Woken before the deadline: the pauses' grid was still making up for a pause before the
        // test; follow it.
        if (woke < deadline)
            grid = std::min(grid, woke - m_unitNs);
        if (progress && woke - lastProgress >= progressNs) {
            lastProgress = woke;
            progress(woke - start);
        }
    }
    m_stopped = m_stopRequested;
}

} // namespace motion
