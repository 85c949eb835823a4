// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace motormodel {

// Whether a real motor would have followed the steps written, from two figures of the motor and
// its load: the pull-in rate (the fastest rate it starts at from rest, and stops from, at once)
// and the largest acceleration its torque allows. Nothing more: no torque curve, no resonance.
//
// The rules, on the steps' stamps:
// - The motor rests before the first step, and before a step that comes a period at the pull-in
//   rate (without one, half a second) after the one before, plus the time the rotor needs to slow
//   to the pull-in rate at the acceleration limit. A step after a rest is always taken: at or
//   below the pull-in rate any pattern is followed.
// - The interval after a resting step is the start's rate: above the pull-in rate, that step is
//   lost. Within the pull-in rate the rotor takes that rate at once.
// - Running, the rotor's speed changes by at most the acceleration limit, and it aims to be where
//   the field is at each step. Behind or ahead of the field by a whole step, it has lost the
//   step. A single late or early step costs the rotor only a fraction of a step, as it would a
//   real motor with inertia: only a sustained change faster than the limit loses one.
// - Once a step is lost the rotor stays where it was (a real one buzzes and may fall back by
//   whole electrical turns): every further step is lost until the motor rests, or the steps
//   slow to the pull-in rate, and it starts again.
// - A rotor let go (the coils off, the driver disabled) rests: its next step starts from rest.
// Times are microseconds on any clock that never goes back.
class LostSteps
{
public:
    enum class Cause { None, PullIn, Acceleration };
    // Why the last step was lost: the start's rate (steps/s) or the acceleration the steps asked
    // for (steps/s²), and the limit it broke.
    struct Reason
    {
        Cause cause = Cause::None;
        double value = 0;
        double limit = 0;
    };

    void setLimits(std::optional<double> pullInStepsPerSecond,
                   std::optional<double> maxAccelerationStepsPerSecond2);
    bool limited() const { return m_pullIn.has_value() || m_maxAcceleration.has_value(); }
    std::optional<double> pullIn() const { return m_pullIn; }
    std::optional<double> maxAcceleration() const { return m_maxAcceleration; }

    // The field took a step at `microseconds`, `direction` +1 or -1. Returns whether the rotor
    // took it too.
    bool step(std::uint64_t microseconds, int direction);

    std::uint64_t lost() const { return m_lost; }
    // Steps the rotor lies behind the field (forward counted positive).
    std::int64_t behind() const { return m_behind; }
    bool stalled() const { return m_stalled; }
    // The last reason stays until the count is reset.
    const Reason &reason() const { return m_reason; }
    // The rotor is let go: the next step starts from rest.
    void release() { m_released = true; }
    // The count and its reason start again from 0; the rotor stays where it is.
    void resetCount();
    // Everything again as before the first step, the limits kept.
    void restart();

private:
    std::uint64_t restInterval() const;
    void lose(Reason reason);

    std::optional<double> m_pullIn;
    std::optional<double> m_maxAcceleration;
    bool m_started = false;  // a step has come
    bool m_released = false; // the rotor was let go since the last step
    bool m_stalled = false;
    bool m_afterRest = false; // the last step was taken from rest
    std::uint64_t m_last = 0;
    double m_speed = 0;             // the rotor's, steps/s, forward positive
    double m_lag = 0;               // where the field is beyond the rotor, in steps
    double m_interval = 0;          // s: the last interval run through, 0 after a rest
    bool m_straining = false;       // the rotor's acceleration is at the limit
    std::uint64_t m_strainFrom = 0; // since when
    double m_strainSpeed = 0;       // and the rotor's speed then
    double m_strainLag = 0;         // and its lag then
    std::int64_t m_strainSteps = 0; // the field's steps since, forward positive
    std::uint64_t m_lost = 0;
    std::int64_t m_behind = 0;
    Reason m_reason;
};

} // namespace motormodel
