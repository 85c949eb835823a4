// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtTimer.h"

#include "ui/ErrorReport.h"

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

QtTimer::QtTimer(ErrorReport &report, std::uint32_t interval, QObject *parent)
    : QObject(parent)
    , m_report(report)
    , m_interval(interval)
{
    connect(&m_alarm, &MonotonicAlarm::rang, this, [this] {
        m_counting = false;
        tick();
    });
}

void QtTimer::stop()
{
    m_alarm.cancel();
    m_counting = false;
}

void QtTimer::setInterval(std::uint32_t milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    if (m_enabled)
        startCountdown();
}

void QtTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        startCountdown();
    else
        stop();
}

void QtTimer::startCountdown()
{
    if (m_interval == 0) {
        stop();
        return;
    }
    m_due = Clock::now() + std::chrono::milliseconds(m_interval);
    arm();
    ++m_countdowns;
}

// An absolute deadline on the monotonic clock (steady_clock's): the tick comes when it is due,
// never early and not rounded to a millisecond.
void QtTimer::arm()
{
    m_alarm.setDeadline(
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_due.time_since_epoch()).count());
    m_counting = true;
}

void QtTimer::tick()
{
    if (!m_enabled || m_interval == 0)
        return;
    const auto now = Clock::now();
    if (now < m_due) {
        arm();
        return;
    }
    const auto interval = std::chrono::milliseconds(m_interval);
    m_due += interval;
    if (m_due <= now)
        m_due = now + interval;
    // Armed before the handler runs: a handler that pauses gets the later ticks inside its pauses
    // (a QTimer would not fire again until its handler had returned).
    arm();
    m_report.run([this] { timeout.fire(); });
}
