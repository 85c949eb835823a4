// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"
#include "ui/MonotonicAlarm.h"

#include <QObject>

#include <chrono>

class ErrorReport;

// A timer with the window system's countdown rules, on an absolute timerfd deadline that the event
// loop watches (a QTimer restarts on every setInterval, fires a 0 ms timer on every loop pass,
// rounds to milliseconds and never fires again while its own handler runs). After a tick the next
// one is due an interval after the last due time, or an interval after now when the tick came more
// than an interval late (ticks missed meanwhile coalesce), as the simulated timers of the tests do.
// Ticks reach the timeout handler through the error report.
class QtTimer : public QObject, public motion::Timer
{
    Q_OBJECT

public:
    QtTimer(ErrorReport &report, std::uint32_t interval, QObject *parent = nullptr);
    QtTimer(const QtTimer &) = delete;
    QtTimer &operator=(const QtTimer &) = delete;

    std::uint32_t interval() const override { return m_interval; }
    void setInterval(std::uint32_t milliseconds) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    // Whether a countdown runs, how many were started, and when the next tick is due: for the
    // tests.
    bool counting() const { return m_counting; }
    int countdownsStarted() const { return m_countdowns; }
    std::chrono::steady_clock::time_point dueAt() const { return m_due; }

private:
    void startCountdown();
    void stop();
    void arm();
    void tick();

    ErrorReport &m_report;
    std::uint32_t m_interval;
    bool m_enabled = false;
    int m_countdowns = 0;
    std::chrono::steady_clock::time_point m_due;
    MonotonicAlarm m_alarm;
    bool m_counting = false;
};
