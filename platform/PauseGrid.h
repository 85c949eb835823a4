#pragma once

#include <cstdint>
#include <functional>

// The 1 ms sleep of a pause, kept on a grid of absolute deadlines that consecutive sleeps share,
// so that a late wake-up is made up by the next sleep instead of adding up over a run. When more
// than a whole unit has passed since the last deadline (a handler ran long, or nothing paused
// for a while), the grid starts again from now.
namespace platform {

class PauseGrid
{
public:
    static constexpr std::int64_t UnitNs = 1'000'000;

    // now: the monotonic clock in nanoseconds; sleepUntil: sleeps to an absolute time of it.
    PauseGrid(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepUntil);
    // On the system's monotonic clock, with clock_nanosleep to the absolute deadline; asks for the
    // smallest timer slack for the calling thread, so that the sleeps end on time.
    PauseGrid();

    void sleepUnit();
    std::int64_t deadline() const { return m_deadline; }

private:
    std::function<std::int64_t()> m_now;
    std::function<void(std::int64_t)> m_sleepUntil;
    std::int64_t m_deadline;
};

} // namespace platform
