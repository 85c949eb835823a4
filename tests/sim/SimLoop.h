// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"
#include "platform/PauseGridWait.h"
#include "platform/UnitPauseGrid.h"
#include "tests/sim/FakeControls.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class SimLoop;

// Thrown when simulated time passes the loop's limit, or when the loop is entered or the port
// written too often at one simulated moment: a routine that never ends, or one that never lets
// time pass, would otherwise hang the test. Deliberately no std::exception, so that no handler's
// catch swallows it.
struct SimTimeLimitExceeded
{
    std::uint64_t now;
};

// The message pump of the simulated loop: a unit of sleep is one simulated millisecond, or the
// unit it is given.
class SimPump final : public motion::MessagePump
{
public:
    explicit SimPump(SimLoop &loop)
        : m_loop(loop)
    {}
    void setUnitNs(std::int64_t unitNs) override;
    void sleepUnit() override;
    void sleepNs(std::int64_t ns) override;
    void deliverPending() override;
    void keepResponsive() override;
    void pause(int count, const std::function<bool()> &cut) override;
    void pauseNs(std::int64_t ns, const std::function<bool()> &cut) override;

private:
    SimLoop &m_loop;
};

// A message loop on a simulated clock, in milliseconds from 0, kept to the nanosecond: a unit of
// sleep may be shorter than a millisecond, and a STEP/DIR driver's pulses are shorter still.
// Timers and the scheduled actions count in milliseconds, as the window's do. User actions are
// scheduled at simulated times and timers come due by the clock; both are delivered only inside
// deliverPending (from a pause, or from runFor/runUntil, the loop idling), in time order, a user
// action before a timer due at the same time. Each handler runs to its end, pausing and so
// nesting further deliveries as it likes, before the next is delivered. What a delivered handler
// throws goes to the error report, as the window's standard error report would show it.
class SimLoop
{
public:
    SimLoop();
    SimLoop(const SimLoop &) = delete;
    SimLoop &operator=(const SimLoop &) = delete;

    // The clock in whole milliseconds (rounded down), and to the nanosecond.
    std::uint64_t now() const { return m_nowNs / MillisecondNs; }
    std::uint64_t nowNs() const { return m_nowNs; }
    SimPump &pump() { return m_pump; }

    static constexpr std::uint64_t MillisecondNs = 1'000'000;
    // The length of a unit of sleep: 1 ms unless the rig's unit is set.
    std::uint64_t unitNs = MillisecondNs;
    // A unit of sleep ends exactly one unit after it began, unless the pauses keep the program's
    // grid of absolute deadlines (UnitPauseGrid's rules, at unitNs), as the window's pump does:
    // then a pause is the program's own wait on the grid (PauseGridWait), whatever the writes
    // before it took, a message noticed once the unit under way (or the ramp's step) has run out.
    bool pausesOnGrid = false;
    // On the grid, a message is handled as soon as it comes, as the window's pump handles it,
    // rather than once the unit under way has run out.
    bool messagesAtOnce = false;

    // Sleeping past this time throws SimTimeLimitExceeded.
    std::uint64_t timeLimit = 10 * 60 * 1000;
    // So does more activity than this (deliveries, port writes) at one simulated moment.
    std::uint64_t activityLimit = 1'000'000;

    // Counts one piece of activity at the current moment: the port's writes report here.
    void noteActivity();

    // --- scheduling ---
    // Runs `action` as a message delivered at simulated time `ms` (or at once when delivered
    // later than that, if a handler held the loop).
    void at(std::uint64_t ms, std::function<void()> action)
    {
        atNs(ms * MillisecondNs, std::move(action));
    }
    void atNs(std::uint64_t ns, std::function<void()> action);
    void after(std::uint64_t ms, std::function<void()> action)
    {
        atNs(m_nowNs + ms * MillisecondNs, std::move(action));
    }

    // --- the loop idling ---
    // Delivers what comes due up to `ms`, jumping the clock between deliveries; the clock ends at
    // `ms`, or later when a handler ran past it.
    void runUntil(std::uint64_t ms) { runUntilNs(ms * MillisecondNs); }
    void runUntilNs(std::uint64_t ns);
    void runFor(std::uint64_t ms) { runUntilNs(m_nowNs + ms * MillisecondNs); }

    // --- user actions, to be called at top level or from a scheduled action ---
    // A click on an enabled button runs its handler.
    void click(motion::Button &button);
    // A click on an enabled check box toggles it and runs its handler.
    void click(motion::CheckBox &box);
    // Sets the box as the user would by clicking it when its state differs.
    void tick(motion::CheckBox &box) { setBox(box, true); }
    void untick(motion::CheckBox &box) { setBox(box, false); }
    // Replaces the text of an enabled field, cut to its typing limit.
    void type(motion::TextField &field, const std::string &text);
    // Moves the slider (clamped to its range) and runs its handler when the position changes.
    void moveSlider(FakeSlider &slider, int position);
    // Selects an item of the width selector and runs its change handler.
    void select(motion::WidthSelector &selector, int index);

    // A close of the main window (its close box, or "&Salva ed Esci"): recorded while a handler
    // runs, taking effect when the outermost has returned. When it took effect, and at what time.
    void closeWindow();
    bool closed = false;
    std::uint64_t closedAt = 0;

    // --- the standard error report ---
    std::vector<std::string> errors;
    // How long the report's message box stays open, in simulated milliseconds. It is modal: the
    // failing handler waits for it, and meanwhile only timer ticks are delivered (user actions
    // that come due wait until it is closed).
    std::uint64_t errorBoxOpenMs = 0;

    // The simulated time that one call of keepResponsive stands for: the work of a step that
    // does not pause.
    std::uint64_t keepResponsiveCostUs = 1;

    // --- for the pump and the timers ---
    void sleepUnit();
    // A ramp's step of `ns`, exactly that long.
    void sleepNs(std::int64_t ns);
    // A pause on the program's grid (pausesOnGrid): of `count` units, or of a ramp's step.
    void pauseOnGrid(int count, const std::function<bool()> &cut);
    void pauseSpanOnGrid(std::int64_t ns, const std::function<bool()> &cut);
    // A wait that delivers nothing, as a busy wait does: the clock moves on to `ns` (at once when
    // it has passed).
    void waitUntilNs(std::uint64_t ns);
    void deliverPending();
    void keepResponsive();
    void addTimer(FakeTimer *timer) { m_timers.push_back(timer); }
    void removeTimer(FakeTimer *timer);

private:
    // How the simulated loop waits on the grid: until the deadline, or until a message comes due;
    // that one is noticed once the unit under way has run out, as a pump that sleeps a unit and
    // then delivers notices it.
    class GridWaiter final : public platform::PauseGridWait::Waiter
    {
    public:
        explicit GridWaiter(SimLoop &loop)
            : m_loop(loop)
        {}
        std::int64_t now() override { return std::int64_t(m_loop.m_nowNs); }
        void waitFor(const platform::PauseGridWait::Wait &wait, std::int64_t deadline,
                     bool first) override;

    private:
        SimLoop &m_loop;
    };

    // Runs a handler; `counted`: as one of the window's, which a close waits for.
    void report(const std::function<void()> &handler, bool counted = true);
    void setBox(motion::CheckBox &box, bool checked);
    void takeClose();
    // Delivers the earliest message due now, or the earliest timer tick; false when none is.
    bool deliverOne(bool ticksOnly = false);
    // The message box of the error report, open for errorBoxOpenMs.
    void holdModal();
    // When the next message comes due, if any, in nanoseconds.
    bool nextDue(std::uint64_t &time) const;

    void advance(std::uint64_t ms) { advanceNs(ms * MillisecondNs); }
    void advanceNs(std::uint64_t ns);

    std::uint64_t m_nowNs = 0;
    // The work of keepResponsive, below the millisecond: the clock moves on by whole milliseconds
    // of it.
    std::uint64_t m_micros = 0;
    std::uint64_t m_lastDeliveryNs = 0;
    std::uint64_t m_activityMoment = 0;
    std::uint64_t m_activity = 0;
    std::uint64_t m_sequence = 0;
    std::multimap<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> m_actions;
    std::vector<FakeTimer *> m_timers;
    SimPump m_pump;
    motion::Closing m_closing{m_pump};
    platform::UnitPauseGrid m_grid{
        std::int64_t(MillisecondNs), [this] { return std::int64_t(m_nowNs); },
        [this](std::int64_t deadline) { waitUntilNs(std::uint64_t(deadline)); }};
    GridWaiter m_gridWaiter{*this};
    platform::PauseGridWait m_gridWait{m_grid, m_gridWaiter};
};

} // namespace sim
