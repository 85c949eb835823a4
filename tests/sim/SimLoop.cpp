// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/SimLoop.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace sim {

// Moves a simulated clock and delivers scheduled actions and timer ticks against it. The pump's
// overrides forward to the loop; sleeps and waits reach advanceNs, which enforces the time limit,
// while pauses and idling lead to deliverPending. That drains deliverOne, and report runs each
// handler, records what it throws and completes a close that was held back. A handler may pause
// and so re-enter deliverPending, which is why an action is erased, and a tick planned, before it
// runs.
void SimPump::setUnitNs(std::int64_t unitNs)
{
    m_loop.unitNs = std::uint64_t(unitNs);
}

void SimPump::sleepNs(std::int64_t ns)
{
    m_loop.sleepNs(ns);
}

void SimPump::pause(int count, const std::function<bool()> &cut)
{
    if (m_loop.pausesOnGrid)
        m_loop.pauseOnGrid(count, cut);
    else
        MessagePump::pause(count, cut);
}

void SimPump::pauseNs(std::int64_t ns, const std::function<bool()> &cut)
{
    if (m_loop.pausesOnGrid)
        m_loop.pauseSpanOnGrid(ns, cut);
    else
        MessagePump::pauseNs(ns, cut);
}

void SimPump::sleepUnit()
{
    m_loop.sleepUnit();
}

void SimPump::deliverPending()
{
    m_loop.deliverPending();
}

void SimPump::keepResponsive()
{
    m_loop.keepResponsive();
}

SimLoop::SimLoop()
    : m_pump(*this)
{}

void SimLoop::atNs(std::uint64_t ns, std::function<void()> action)
{
    // The sequence number keeps actions of the same time in the order they were scheduled.
    m_actions.emplace(std::make_pair(ns, m_sequence++), std::move(action));
}

void SimLoop::advanceNs(std::uint64_t ns)
{
    m_nowNs += ns;
    // Compared in whole milliseconds, after the clock has moved: with a limit of 600000 ms,
    // 600000.9 ms still passes and 600001 ms throws.
    if (now() > timeLimit) {
        std::fprintf(stderr, "simulated time passed its limit of %llu ms\n",
                     static_cast<unsigned long long>(timeLimit));
        throw SimTimeLimitExceeded{now()};
    }
}

void SimLoop::noteActivity()
{
    // The count restarts as soon as the clock has moved at all, even by a nanosecond.
    if (m_nowNs != m_activityMoment) {
        m_activityMoment = m_nowNs;
        m_activity = 0;
    }
    if (++m_activity > activityLimit) {
        std::fprintf(stderr, "more than %llu deliveries or writes at simulated time %llu ns\n",
                     static_cast<unsigned long long>(activityLimit),
                     static_cast<unsigned long long>(m_nowNs));
        throw SimTimeLimitExceeded{now()};
    }
}

void SimLoop::sleepUnit()
{
    advanceNs(unitNs);
}

void SimLoop::sleepNs(std::int64_t ns)
{
    // A negative span counts as zero; cast unsigned it would become an enormous sleep.
    advanceNs(std::uint64_t(std::max<std::int64_t>(ns, 0)));
}

void SimLoop::pauseOnGrid(int count, const std::function<bool()> &cut)
{
    // unitNs is public and may have changed since the last pause, so the grid is given it each
    // time.
    m_grid.setUnitNs(std::int64_t(unitNs));
    m_gridWait.pause(count, cut);
}

void SimLoop::pauseSpanOnGrid(std::int64_t ns, const std::function<bool()> &cut)
{
    m_grid.setUnitNs(std::int64_t(unitNs));
    m_gridWait.pauseSpan(ns, cut);
}

void SimLoop::GridWaiter::waitFor(const platform::PauseGridWait::Wait &wait, std::int64_t deadline,
                                  bool /*first*/)
{
    // With nothing due by the deadline the wait simply ends there and delivers nothing. Otherwise
    // the clock stops at the message's time, the grid wait is told of it, and unless
    // messagesAtOnce is set the clock runs on to the booked time before the delivery.
    std::uint64_t due = 0;
    if (!m_loop.nextDue(due) || std::int64_t(due) > deadline) {
        m_loop.waitUntilNs(std::uint64_t(deadline));
        return;
    }
    m_loop.waitUntilNs(due);
    m_loop.m_gridWait.messageArrives();
    if (!m_loop.messagesAtOnce)
        m_loop.waitUntilNs(std::uint64_t(wait.booked));
    m_loop.deliverPending();
}

void SimLoop::waitUntilNs(std::uint64_t ns)
{
    // A time already passed leaves the clock alone; the unsigned difference would wrap otherwise.
    if (ns > m_nowNs)
        advanceNs(ns - m_nowNs);
}

void SimLoop::deliverPending()
{
    noteActivity();
    // Stamped before the handlers run, so keepResponsive measures its interval from the start of a
    // delivery, not its end.
    m_lastDeliveryNs = m_nowNs;
    while (deliverOne()) {
    }
}

void SimLoop::keepResponsive()
{
    // Cost gathers in microseconds and the remainder is kept: at 300 a call, the fourth call
    // reaches 1200, moves the clock 1 ms and leaves 200.
    m_micros += keepResponsiveCostUs;
    if (m_micros >= 1000) {
        advance(m_micros / 1000);
        m_micros %= 1000;
    }
    if (m_nowNs >= m_lastDeliveryNs + motion::MessagePump::ResponsiveIntervalMs * MillisecondNs)
        deliverPending();
}

void SimLoop::runUntilNs(std::uint64_t ns)
{
    for (;;) {
        deliverPending();
        std::uint64_t next = 0;
        if (!nextDue(next) || next > ns)
            break;
        // Set directly rather than through advanceNs, so idling over a long gap is not held to
        // timeLimit; sleeps inside handlers still are.
        m_nowNs = std::max(m_nowNs, next);
    }
    m_nowNs = std::max(m_nowNs, ns);
}

// Finds the earliest time among the first action, which the map's order puts at the front, and the
// timers that can fire. When it returns false, `time` is left as it was.
bool SimLoop::nextDue(std::uint64_t &time) const
{
    bool found = false;
    if (!m_actions.empty()) {
        time = m_actions.begin()->first.first;
        found = true;
    }
    for (const FakeTimer *timer : m_timers) {
        if (timer->canFire() && (!found || timer->dueAtNs() < time)) {
            time = timer->dueAtNs();
            found = true;
        }
    }
    return found;
}

bool SimLoop::deliverOne(bool ticksOnly)
{
    FakeTimer *timer = nullptr;
    for (FakeTimer *candidate : m_timers) {
        // The strict comparison lets the timer registered first win when two are due at the same
        // time.
        if (candidate->canFire() && candidate->dueAtNs() <= m_nowNs &&
            (!timer || candidate->dueAtNs() < timer->dueAtNs()))
            timer = candidate;
    }
    const bool actionDue =
        !ticksOnly && !m_actions.empty() && m_actions.begin()->first.first <= m_nowNs;
    // On a tie the action goes first: with both due at 5 ms, the action runs in this call and the
    // tick in the next.
    if (actionDue && (!timer || m_actions.begin()->first.first <= timer->dueAtNs())) {
        // Taken out of the map before it runs, since it may schedule more actions or pause, and a
        // nested delivery would find it again.
        auto action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        // What a scheduled action does runs through the user actions below, counted there.
        report(action, false);
        return true;
    }
    if (!timer)
        return false;
    // The next tick is planned before this one runs: a handler that pauses gets the timer's
    // later ticks inside its pauses.
    timer->takeTick();
    report([timer] { timer->timeout.fire(); });
    return true;
}

void SimLoop::removeTimer(FakeTimer *timer)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

// The error box is held before handlerEnds, so a failing handler still counts as running while the
// box is open, and a close waits for that too. SimTimeLimitExceeded is not caught here and leaves
// through every nested handler.
void SimLoop::report(const std::function<void()> &handler, bool counted)
{
    if (counted)
        m_closing.handlerBegins();
    try {
        handler();
    } catch (const std::exception &error) {
        errors.emplace_back(error.what());
        holdModal();
    }
    if (counted && m_closing.handlerEnds())
        takeClose();
}

void SimLoop::closeWindow()
{
    if (m_closing.requested())
        takeClose();
}

void SimLoop::takeClose()
{
    // A second close keeps the time of the first.
    if (closed)
        return;
    closed = true;
    closedAt = now();
}

void SimLoop::holdModal()
{
    // The end is fixed on entry, so ticks whose handlers take time use up the box's time rather
    // than extend it. With errorBoxOpenMs at 0 the loop does not run and no tick is delivered.
    const std::uint64_t until = m_nowNs + errorBoxOpenMs * MillisecondNs;
    while (m_nowNs < until) {
        advance(1);
        while (deliverOne(true)) {
        }
    }
}

void SimLoop::click(motion::Button &button)
{
    if (button.enabled())
        report([&button] { button.clicked.fire(); });
}

void SimLoop::click(motion::CheckBox &box)
{
    if (box.enabled())
        report([&box] { box.setChecked(!box.checked()); });
}

void SimLoop::setBox(motion::CheckBox &box, bool checked)
{
    // Goes through click, so a disabled box keeps its state.
    if (box.checked() != checked)
        click(box);
}

void SimLoop::type(motion::TextField &field, const std::string &text)
{
    if (!field.enabled())
        return;
    std::string typed = text;
    if (field.maxLength() > 0) {
        // Cut after maxLength characters, not bytes.
        std::size_t characters = 0;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the
            // cut falls before a character's first byte. With a limit of 4, "378é1" is cut at byte
            // index 5, keeping both bytes of the é.
            if ((static_cast<unsigned char>(typed[i]) & 0xC0) != 0x80 &&
                ++characters > std::size_t(field.maxLength())) {
                typed.resize(i);
                break;
            }
        }
    }
    field.setText(typed);
}

void SimLoop::moveSlider(FakeSlider &slider, int position)
{
    position = std::clamp(position, 0, slider.max());
    // Compared after clamping: pushing a slider already at its maximum further up runs no handler.
    if (position == slider.position())
        return;
    slider.setPosition(position);
    report([&slider] { slider.changed.fire(); });
}

void SimLoop::select(motion::WidthSelector &selector, int index)
{
    // The handler runs even when the index is the one already selected.
    selector.setItemIndex(index);
    report([&selector] { selector.changed.fire(); });
}

} // namespace sim
