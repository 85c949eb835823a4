// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtMessagePump.h"

#include <QCoreApplication>
#include <cstdint>
#include <utility>

namespace {

std::int64_t g_deadline = 0;
std::function<void()> g_pauseWatcher;

// The deadline a pause announces is its own while it lasts, and the outer pause's again after it.
class DeadlineScope
{
public:
    DeadlineScope()
        : m_outerDeadline(g_deadline)
    {}
    ~DeadlineScope() { g_deadline = m_outerDeadline; }
    DeadlineScope(const DeadlineScope &) = delete;
    DeadlineScope &operator=(const DeadlineScope &) = delete;

private:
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
    const DeadlineScope scope;
    m_gridWait.pause(count, cut);
}

void QtMessagePump::pauseNs(std::int64_t ns, const std::function<bool()> &cut)
{
    if (!m_alarm.valid() || !QCoreApplication::instance()) {
        MessagePump::pauseNs(ns, cut);
        return;
    }
    const DeadlineScope scope;
    m_gridWait.pauseSpan(ns, cut);
}

std::int64_t QtMessagePump::now()
{
    return platform::monotonicNs();
}

void QtMessagePump::waitFor(const platform::PauseGridWait::Wait &wait, std::int64_t deadline,
                            bool first)
{
    g_deadline = deadline;
    if (first && g_pauseWatcher)
        g_pauseWatcher();
    m_lastDelivery = std::chrono::steady_clock::now();
    // A handler that pauses in turn sets the alarm to its own deadline: set it again each time.
    // The alarm only wakes the loop: the wait looks at the clock.
    while (!wait.interrupted && platform::monotonicNs() < deadline - m_spinNs) {
        m_alarm.setDeadline(deadline - m_spinNs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (wait.interrupted)
        return;
    while (platform::monotonicNs() < deadline) {
    }
}

bool QtMessagePump::eventFilter(QObject *watched, QEvent *event)
{
    // The first message of a wait books the units that have begun, before its handler can pause
    // in turn on the same grid.
    if (!m_alarm.watches(watched) && watched != this)
        m_gridWait.messageArrives();
    return QObject::eventFilter(watched, event);
}
