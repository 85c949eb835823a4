// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UnitPauseGrid.h"

#include <cstdint>
#include <functional>

namespace platform {

// The pauses of the panel on a UnitPauseGrid, as a pump that waits for its messages keeps them:
// a pause of units waits for the end of its last unit, and the first message that arrives
// meanwhile books the units that have begun (the one under way counts as slept) before its
// handler runs, so that a handler that pauses in turn plans on the same grid; the units still to
// come are planned again once it has returned, and a message in the last unit leaves that unit to
// run out. A ramp's step is booked on the grid at once and waits for its deadline, messages
// delivered as they come. The window's pump and the simulated loop both pause through it; only
// how they wait differs.
class PauseGridWait
{
public:
    // One wait for a deadline, as the waiter sees it.
    struct Wait
    {
        std::int64_t left = 0;    // units planned; 0 for a ramp's step or the last unit's end
        bool interrupted = false; // a message has arrived
        std::int64_t begun = 0;   // units booked then
        std::int64_t booked = 0;  // the end of the unit under way then (the deadline otherwise)
    };

    // How the pump waits.
    class Waiter
    {
    public:
        virtual ~Waiter() = default;
        virtual std::int64_t now() = 0;
        // Waits until `deadline`, or until messages arrive: then, once the pump has called
        // messageArrives for the first of them, delivers them and returns. `first`: the first wait
        // of a pause, which comes right after the write before it.
        virtual void waitFor(const Wait &wait, std::int64_t deadline, bool first) = 0;
    };

    PauseGridWait(UnitPauseGrid &grid, Waiter &waiter)
        : m_grid(grid)
        , m_waiter(waiter)
    {}
    PauseGridWait(const PauseGridWait &) = delete;
    PauseGridWait &operator=(const PauseGridWait &) = delete;

    // A pause of `count` units (count > 0) that returns early, between messages, as soon as `cut`
    // says so.
    void pause(std::int64_t count, const std::function<bool()> &cut);
    // A pause of `ns` nanoseconds, a ramp's step, likewise.
    void pauseSpan(std::int64_t ns, const std::function<bool()> &cut);
    // The first message of the wait under way arrives; later ones, and those of the handlers it
    // runs, book nothing more.
    void messageArrives();

private:
    UnitPauseGrid &m_grid;
    Waiter &m_waiter;
    Wait *m_wait = nullptr;
};

} // namespace platform
