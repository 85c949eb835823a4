// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtMessagePump.h"

#include <QCoreApplication>
#include <cstdint>
#include <utility>

namespace {

std::int64_t g_deadline = 0;
std::function<void()> g_pauseWatcher;

// One pause on the grid, from its start to its end however it ends; the deadline it announces
// is its own while it lasts, and the outer pause's again after it.
class PauseScope
{
public:
    explicit PauseScope(platform::UnitPauseGrid &grid)
        : m_grid(grid)
        , m_outerDeadline(g_deadline)
    {
        m_grid.pauseBegins();
    }
    ~PauseScope()
    {
        m_grid.pauseEnds();
        g_deadline = m_outerDeadline;
    }
    PauseScope(const PauseScope &) = delete;
    PauseScope &operator=(const PauseScope &) = delete;

private:
    platform::UnitPauseGrid &m_grid;
    std::int64_t m_outerDeadline;
};

} // namespace

QtMessagePump::QtMessagePump()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

std::int64_t QtMessagePump::currentDeadline()
{
    return g_deadline;
}

void QtMessagePump::setPauseWatcher(std::function<void()> watcher)
{
    g_pauseWatcher = std::move(watcher);
}

void QtMessagePump::deliverPending()
{
    m_lastDelivery = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::keepResponsive()
{
    if (std::chrono::steady_clock::now() - m_lastDelivery >=
        std::chrono::milliseconds(ResponsiveIntervalMs))
        deliverPending();
}

void QtMessagePump::pause(int count, const std::function<bool()> &cut)
{
    if (!m_alarm.valid() || !QCoreApplication::instance()) {
        MessagePump::pause(count, cut);
        return;
    }
    const PauseScope scope(m_grid);
    std::int64_t left = count;
    // The end of the units booked so far: a message in the last unit leaves it to run out.
    std::int64_t booked = 0;
    bool first = true;
    while (!cut()) {
        const std::int64_t now = platform::monotonicNs();
        if (left == 0 && now >= booked)
            break;
        const std::int64_t deadline = left > 0 ? m_grid.plan(now, left) : booked;
        Wait wait{left};
        Wait *const outer = std::exchange(m_wait, &wait);
        g_deadline = deadline;
        if (std::exchange(first, false) && g_pauseWatcher)
            g_pauseWatcher();
        // It only wakes the loop: the wait below looks at the clock.
        m_alarm.setDeadline(deadline - m_spinNs);
        m_lastDelivery = std::chrono::steady_clock::now();
        while (!wait.interrupted && platform::monotonicNs() < deadline - m_spinNs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_wait = outer;
        if (!wait.interrupted) {
            while (platform::monotonicNs() < deadline) {
            }
            m_grid.commit(left);
            break;
        }
        left -= wait.begun;
        if (wait.begun > 0)
            booked = wait.booked;
    }
}

void QtMessagePump::pauseNs(std::int64_t ns, const std::function<bool()> &cut)
{
    if (!m_alarm.valid() || !QCoreApplication::instance()) {
        MessagePump::pauseNs(ns, cut);
        return;
    }
    const PauseScope scope(m_grid);
    const std::int64_t deadline = m_grid.planSpan(platform::monotonicNs(), ns);
    g_deadline = deadline;
    if (g_pauseWatcher)
        g_pauseWatcher();
    m_lastDelivery = std::chrono::steady_clock::now();
    // A handler that pauses in turn sets the alarm to its own deadline: set it again each time.
    while (!cut() && platform::monotonicNs() < deadline - m_spinNs) {
        m_alarm.setDeadline(deadline - m_spinNs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (cut())
        return;
    while (platform::monotonicNs() < deadline) {
    }
}

bool QtMessagePump::eventFilter(QObject *watched, QEvent *event)
{
    // The first message of a wait books the units that have begun, before its handler can pause
    // in turn on the same grid.
    if (m_wait && !m_alarm.watches(watched) && watched != this) {
        if (m_wait->left > 0) {
            m_wait->begun = m_grid.unitsBegunBy(platform::monotonicNs(), m_wait->left);
            m_grid.commit(m_wait->begun);
            m_wait->booked = m_grid.deadline();
        }
        m_wait->interrupted = true;
        m_wait = nullptr;
    }
    return QObject::eventFilter(watched, event);
}
