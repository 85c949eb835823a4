// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"
#include "platform/PauseGridWait.h"
#include "platform/UnitPauseGrid.h"
#include "ui/MonotonicAlarm.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

// The pause of the running program. Between the moments at which its units end, a pause waits on
// Qt's event loop itself: the deadline of its last unit is an absolute CLOCK_MONOTONIC timer
// (a timerfd) that the loop watches, and the thread sleeps in the loop until that timer or a
// message wakes it. Every event (clicks, keys, timer ticks, painting) is handled as it arrives,
// its handler running nested here; the grid then plans the units still to come from that moment.
class QtMessagePump : public QObject,
                      public motion::MessagePump,
                      private platform::PauseGridWait::Waiter
{
    Q_OBJECT

public:
    QtMessagePump();
    QtMessagePump(const QtMessagePump &) = delete;
    QtMessagePump &operator=(const QtMessagePump &) = delete;

    // 1 ms unless the rig's unit is set; ignored while a pause is under way, whose units keep
    // one length.
    void setUnitNs(std::int64_t unitNs) override { m_grid.setUnitNs(unitNs); }
    std::int64_t unitNs() const { return m_grid.unitNs(); }
    void pauseBegins() override { m_grid.pauseBegins(); }
    void pauseEnds() override { m_grid.pauseEnds(); }
    void sleepUnit() override { m_grid.sleepUnit(); }
    void sleepNs(std::int64_t ns) override { m_grid.sleepSpan(ns); }
    void deliverPending() override;
    void keepResponsive() override;
    void pause(int count, const std::function<bool()> &cut) override;
    // A ramp's step: booked on the grid at once, the messages delivered while it lasts.
    void pauseNs(std::int64_t ns, const std::function<bool()> &cut) override;

    // Wakes this long before a deadline and spins for the rest, handling no message meanwhile
    // (0: none); for the benchmark's trial.
    void setSpinNs(std::int64_t ns) { m_spinNs = ns; }

    // The deadline that the current pause waits for (0 outside pauses): a frame that would not end
    // before it waits for the next pause.
    static std::int64_t currentDeadline();
    // Called as each pause begins, right after the write before it: the moment at which a window
    // that shows the writes disturbs the next one least. One at a time; null for none.
    static void setPauseWatcher(std::function<void()> watcher);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The wait on Qt's event loop until the deadline or the first event.
    std::int64_t now() override;
    void waitFor(const platform::PauseGridWait::Wait &wait, std::int64_t deadline,
                 bool first) override;

    platform::UnitPauseGrid m_grid;
    platform::PauseGridWait m_gridWait{m_grid, *this};
    std::chrono::steady_clock::time_point m_lastDelivery;
    MonotonicAlarm m_alarm;
    std::int64_t m_spinNs = 0;
};
