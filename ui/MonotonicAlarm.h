// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <cstdint>

class QSocketNotifier;

// An absolute deadline on the monotonic clock that Qt's event loop watches (a timerfd): it rings
// when the deadline comes, never early and not rounded to a millisecond as a QTimer is.
class MonotonicAlarm : public QObject
{
    Q_OBJECT

public:
    explicit MonotonicAlarm(QObject *parent = nullptr);
    ~MonotonicAlarm() override;
    MonotonicAlarm(const MonotonicAlarm &) = delete;
    MonotonicAlarm &operator=(const MonotonicAlarm &) = delete;

    // False when the system gave no timer: the alarm never rings.
    bool valid() const { return m_fd >= 0; }
    // Nanoseconds of CLOCK_MONOTONIC (steady_clock's); a deadline already past rings at once.
    void setDeadline(std::int64_t ns);
    void cancel();
    // Whether `receiver` is the alarm's own watch, whose events only wake the loop.
    bool watches(const QObject *receiver) const;

signals:
    void rang();

private:
    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
};
