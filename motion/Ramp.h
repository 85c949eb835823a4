// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MotorConfig.h"

#include <cstdint>

namespace motion {

// The step intervals of a motor that changes speed at constant acceleration. Speeds are in
// steps/s, times in seconds; a step's interval is the time from its write to the next one's, so a
// start from rest writes its n-th step after the first at exactly sqrt(2n/a).
//
// Each interval is integrated exactly from the speed the step begins at: the times follow the
// closed form of constant acceleration, not a sum of rounded periods.
class Ramp
{
public:
    explicit Ramp(const platform::MotorConfig &config);

    // A start: from the starting speed, or at once at `target` when that is no faster.
    void start(double target);
    // A new speed to reach, at the acceleration or deceleration limit.
    void setTarget(double target);
    // Down to the starting speed (a stop, or a reversal), or no faster than now when slower;
    // reached() says when it is there.
    void slowDown() { setTarget(m_speed < m_config.startSpeed ? m_speed : m_config.startSpeed); }
    // The speed the next step begins at, as another motion of the motor left it; a deceleration
    // is planned again from it.
    void setSpeed(double speed);

    // The interval of the next step, and the speed it ends at. At rest with a target of rest, a
    // step from rest that ends at rest again.
    double nextInterval();

    double speed() const { return m_speed; }
    double target() const { return m_target; }
    // The speed has reached the target.
    bool reached() const { return m_speed == m_target; }

private:
    platform::MotorConfig m_config;
    double m_speed = 0;
    double m_target = 0;
    // A deceleration lands on its target on a whole step: over this many more steps, at this rate
    // (at most the limit).
    std::int64_t m_slowSteps = 0;
    double m_slowRate = 0;
};

// A move of exactly `steps` steps from the starting speed back to it: a trapezoid cruising at
// `cruise`, or a triangle when the move is too short to reach it. From a speed the motor already
// has (another motion's), it goes on from there: up to the cruise, or down to it at the
// deceleration limit, and down to the starting speed at the end; a motor too fast to land on the
// last step slows down at the limit all the way and ends faster.
class RampMove
{
public:
    RampMove(const platform::MotorConfig &config, std::int64_t steps, double cruise);
    RampMove(const platform::MotorConfig &config, std::int64_t steps, double cruise,
             double fromSpeed);

    // The time at which the move reaches `position` (0 to steps), from its first step.
    double timeAt(double position) const;
    // The speed at `position`: at `steps`, the speed the move hands on.
    double speedAt(double position) const;
    // The interval after step k (0 to steps - 1).
    double interval(std::int64_t k) const { return timeAt(double(k + 1)) - timeAt(double(k)); }
    double peak() const { return m_peak; }
    std::int64_t steps() const { return std::int64_t(m_steps); }

private:
    // A stretch on which the speed's square is linear in the position: v² = sq + slope·(x - from).
    struct Piece
    {
        double from;
        double sq;
        double slope;
    };
    void add(double from, double sq, double slope);

    double m_steps;
    double m_peak = 0;
    Piece m_pieces[4] = {};
    int m_count = 0;
};

} // namespace motion
