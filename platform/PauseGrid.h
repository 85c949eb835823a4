#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

// The monotonic clock in nanoseconds, and a sleep to an absolute time of it.
std::int64_t monotonicNs();
void sleepUntilNs(std::int64_t deadline);

// The 1 ms sleeps of pauses, kept on a grid of absolute deadlines that consecutive sleeps share,
// so that oversleeping never adds up over a run: a run that pauses N units after each write
// writes every N ms on average. A late wake-up is made up by the sleeps that follow, but a pause
// of N units never lasts less than N - 1 from its start, so that making up lost time never
// shortens a single phase by more than one unit; a larger debt is paid back one unit per pause.
// Lateness beyond MaxCatchUpNs is time the loop was held (a message box, a long handler, no
// pause at all for a while): it is not made up, and the grid starts again from now.
class PauseGrid
{
public:
    static constexpr std::int64_t UnitNs = 1'000'000;
    static constexpr std::int64_t MaxCatchUpNs = 50 * UnitNs;

    // now: the monotonic clock in nanoseconds; sleepUntil: sleeps to an absolute time of it.
    PauseGrid(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepUntil);
    // On the system's monotonic clock, with clock_nanosleep to the absolute deadline; asks for the
    // smallest timer slack for the calling thread, so that the sleeps end on time.
    PauseGrid();

    // The units slept between these two calls form one pause; pauses nest.
    void pauseBegins();
    void pauseEnds();
    void sleepUnit();

    // The deadline of the last sleep.
    std::int64_t deadline() const { return m_deadline; }

private:
    struct Pause
    {
        std::int64_t start = 0;
        std::int64_t slept = 0;
    };

    std::function<std::int64_t()> m_now;
    std::function<void(std::int64_t)> m_sleepUntil;
    // Where the grid says the last unit ended: behind the clock by the time still to make up.
    std::int64_t m_grid;
    std::int64_t m_deadline = 0;
    // The pauses under way, innermost last; nesting deeper than this keeps the grid only.
    std::array<Pause, 128> m_pauses = {};
    std::size_t m_depth = 0;
};

} // namespace platform
