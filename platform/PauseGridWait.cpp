// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PauseGridWait.h"

#include <utility>

namespace platform {

namespace {

// Runs a pause as a loop of waits, planned on the grid, until its time has run out or `cut` ends
// it. m_wait points to the wait under way, a local of the loop, where messageArrives leaves its
// bookings for the loop to read afterwards. Scope pairs pauseBegins with pauseEnds on every way
// out.
class Scope
{
public:
    explicit Scope(UnitPauseGrid &grid)
        : m_grid(grid)
    {
        m_grid.pauseBegins();
    }
    ~Scope() { m_grid.pauseEnds(); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    UnitPauseGrid &m_grid;
};

} // namespace

void PauseGridWait::pause(std::int64_t count, const std::function<bool()> &cut)
{
    const Scope scope(m_grid);
    std::int64_t left = count;
    // The end of the units booked so far: a message in the last unit leaves it to run out.
    std::int64_t booked = 0;
    bool first = true;
    while (!cut()) {
        const std::int64_t now = m_waiter.now();
        if (left == 0 && now >= booked)
            break;
        const std::int64_t deadline = left > 0 ? m_grid.plan(now, left) : booked;
        Wait wait{left, false, 0, deadline};
        Wait *const outer = std::exchange(m_wait, &wait);
        m_waiter.waitFor(wait, deadline, std::exchange(first, false));
        m_wait = outer;
        if (!wait.interrupted) {
            m_grid.commit(left);
            break;
        }
        // With 10 units left and 3 begun, the next round plans 7; had all 10 begun, it would only
        // wait until `booked`.
        left -= wait.begun;
        if (wait.begun > 0)
            booked = wait.booked;
    }
}

void PauseGridWait::pauseSpan(std::int64_t ns, const std::function<bool()> &cut)
{
    const Scope scope(m_grid);
    const std::int64_t deadline = m_grid.planSpan(m_waiter.now(), ns);
    bool first = true;
    // The deadline is planned once, and `first` grants one wait even when it has already passed.
    while (!cut() && (first || m_waiter.now() < deadline)) {
        Wait wait{0, false, 0, deadline};
        Wait *const outer = std::exchange(m_wait, &wait);
        m_waiter.waitFor(wait, deadline, std::exchange(first, false));
        m_wait = outer;
        if (!wait.interrupted)
            break;
    }
}

void PauseGridWait::messageArrives()
{
    if (!m_wait)
        return;
    if (m_wait->left > 0) {
        m_wait->begun = m_grid.unitsBegunBy(m_waiter.now(), m_wait->left);
        m_grid.commit(m_wait->begun);
        m_wait->booked = m_grid.deadline();
    }
    m_wait->interrupted = true;
    // Cleared before the handlers run, so later messages book nothing and a handler's own pause
    // starts from no wait.
    m_wait = nullptr;
}

} // namespace platform
