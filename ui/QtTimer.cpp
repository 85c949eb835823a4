#include "ui/QtTimer.h"

#include "ui/ErrorReport.h"

#include <limits>

QtTimer::QtTimer(ErrorReport &report, std::uint32_t interval, QObject *parent)
    : QObject(parent)
    , m_report(report)
    , m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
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
    constexpr auto longest = std::uint32_t(std::numeric_limits<int>::max());
    m_timer.start(int(m_interval < longest ? m_interval : longest));
    ++m_countdowns;
}

void QtTimer::tick()
{
    if (!m_enabled || m_interval == 0)
        return;
    // A fresh countdown is a new Qt timer, which may fire inside this tick's own handler while it
    // pauses; the running one would not until the handler returned.
    startCountdown();
    m_report.run([this] { timeout.fire(); });
}
