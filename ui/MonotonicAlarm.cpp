// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MonotonicAlarm.h"

#include <QSocketNotifier>

#include <algorithm>

#include <sys/timerfd.h>
#include <unistd.h>

// Turns a kernel timer's expiry into a signal: the descriptor becomes readable, and the notifier's
// handler drains it and emits rang(). Setting and cancelling only reprogram that timer.
MonotonicAlarm::MonotonicAlarm(QObject *parent)
    : QObject(parent)
    , m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // Without this read the descriptor would stay readable and wake the loop again and again.
        [[maybe_unused]] const auto got = ::read(m_fd, &expirations, sizeof expirations);
        emit rang();
    });
}

MonotonicAlarm::~MonotonicAlarm()
{
    // QObject would delete this child only after the close below, leaving it watching a closed
    // descriptor.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MonotonicAlarm::setDeadline(std::int64_t ns)
{
    if (m_fd < 0)
        return;
    // An all-zero time would disarm instead of ringing at once.
    ns = std::max<std::int64_t>(ns, 1);
    // For example, 2'500'000'000 ns becomes 2 s and 500'000'000 ns.
    itimerspec at{};
    at.it_value.tv_sec = ns / 1'000'000'000;
    at.it_value.tv_nsec = ns % 1'000'000'000;
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &at, nullptr);
}

bool MonotonicAlarm::watches(const QObject *receiver) const
{
    // Without a notifier, a null receiver would otherwise match.
    return m_notifier && receiver == m_notifier;
}

void MonotonicAlarm::cancel()
{
    if (m_fd < 0)
        return;
    const itimerspec off{};
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &off, nullptr);
}
