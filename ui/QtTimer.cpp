#include "ui/QtTimer.h"

#include "ui/ErrorReport.h"

#include <algorithm>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

QtTimer::QtTimer(ErrorReport &report, std::uint32_t interval, QObject *parent)
    : QObject(parent)
    , m_report(report)
    , m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QtTimer::tick);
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
        m_timer.stop();
}

void QtTimer::startCountdown()
{
    if (m_interval == 0) {
        m_timer.stop();
        return;
    }
    m_due = Clock::now() + std::chrono::milliseconds(m_interval);
    arm();
    ++m_countdowns;
}

// A fresh single shot for the time left to the due time, rounded up: a tick never comes early.
void QtTimer::arm()
{
    const auto left = m_due - Clock::now();
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    ms = std::clamp<decltype(ms)>(ms, 0, std::numeric_limits<int>::max());
    m_timer.start(int(ms));
}

void QtTimer::tick()
{
    if (!m_enabled || m_interval == 0)
        return;
    const auto now = Clock::now();
    // An interval longer than QTimer takes is waited out in parts.
    if (now < m_due) {
        arm();
        return;
    }
    const auto interval = std::chrono::milliseconds(m_interval);
    m_due += interval;
    if (m_due <= now)
        m_due = now + interval;
    // Armed before the handler runs: a handler that pauses gets the later ticks inside its pauses
    // (Qt would not fire the running timer again until its handler had returned).
    arm();
    m_report.run([this] { timeout.fire(); });
}
