// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PauseGrid.h"

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

// The units of pauses, of a length set at construction (1 ms, or the rig's "unità" down to
// 100 µs), kept on a grid of absolute deadlines that consecutive pauses share, so that
// oversleeping never adds up over a run: a run that pauses N units after each write writes every
// N units on average. A late wake-up is made up by the units that follow, but no unit of a pause
// ends sooner after the pause's start than nine tenths of a unit per unit: a debt is paid back by
// at most a tenth of a pause per pause, so a motor is never driven more than a tenth faster than
// its set speed. Lateness beyond MaxCatchUpNs (50 ms, whatever the unit) is time the loop was
// held (a message box, a long handler, no pause at all for a while): it is not made up, and the
// grid starts again from now.
//
// The units of a pause can be planned several at once, so that a pause waits for its end and
// not for each unit: plan() gives the deadline of the last of them; commit() books those that
// have begun (all, when the wait ran out; fewer, when a message interrupted it). A unit under way
// when a message arrives counts as slept, and so do the units before it.
class UnitPauseGrid
{
public:
    static constexpr std::int64_t MillisecondNs = 1'000'000;
    static constexpr std::int64_t MaxCatchUpNs = 50 * MillisecondNs;
    static constexpr std::int64_t SmallestUnitNs = 100'000;
    static constexpr std::int64_t LargestUnitNs = MillisecondNs;

    // now: the monotonic clock in nanoseconds; sleepUntil: sleeps to an absolute time of it.
    UnitPauseGrid(std::int64_t unitNs, std::function<std::int64_t()> now,
                  std::function<void(std::int64_t)> sleepUntil);
    // On the system's monotonic clock, with clock_nanosleep to the absolute deadline; asks for the
    // smallest timer slack for the calling thread, so that the sleeps end on time.
    explicit UnitPauseGrid(std::int64_t unitNs = MillisecondNs);

    std::int64_t unitNs() const { return m_unitNs; }
    // The least a unit of a pause lasts, counted from the pause's start: nine tenths of a unit.
    std::int64_t shortestUnitNs() const { return m_unitNs - m_unitNs / 10; }
    // A new unit from the next pause on (clamped to SmallestUnitNs..LargestUnitNs); refused, and
    // false, while a pause is under way, whose units must keep one length.
    bool setUnitNs(std::int64_t unitNs);

    // The units booked between these two calls form one pause; pauses nest.
    void pauseBegins();
    void pauseEnds();
    // Plans one unit and sleeps to its deadline.
    void sleepUnit();

    // The deadline at which the next `units` units of the current pause end, planned at `now`.
    std::int64_t plan(std::int64_t now, std::int64_t units);
    // How many of the planned units have begun by `at` (the one under way included), at least one.
    std::int64_t unitsBegunBy(std::int64_t at, std::int64_t units) const;
    // Books the first `units` units of the last plan as slept.
    void commit(std::int64_t units);

    // A pause of `ns` nanoseconds on the same grid (a ramp's step, whose length is no whole number
    // of units), planned at `now` and booked at once: its deadline. A debt is paid back by at most
    // a tenth of the pause, so a ramp's step is never shorter than nine tenths of its length.
    std::int64_t planSpan(std::int64_t now, std::int64_t ns);
    // Plans such a pause and sleeps to its deadline.
    void sleepSpan(std::int64_t ns);

    // The deadline of the last unit booked.
    std::int64_t deadline() const { return m_deadline; }

private:
    struct Pause
    {
        std::int64_t start = 0;
        std::int64_t slept = 0;
    };

    Pause *current();
    const Pause *current() const;
    // When the k-th unit of the last plan ends (k from 1).
    std::int64_t unitEnd(std::int64_t k) const;

    std::int64_t m_unitNs;
    std::function<std::int64_t()> m_now;
    std::function<void(std::int64_t)> m_sleepUntil;
    // Where the grid says the last unit ended: behind the clock by the time still to make up.
    std::int64_t m_grid;
    // Where the last plan starts from.
    std::int64_t m_planGrid = 0;
    std::int64_t m_deadline = 0;
    // The pauses under way, innermost last; nesting deeper than this keeps the grid only.
    std::array<Pause, 128> m_pauses = {};
    std::size_t m_depth = 0;
};

} // namespace platform
