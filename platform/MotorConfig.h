// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The motor's ramps and limits, as the rig says in its settings file. Kept here, beside the
// output's configuration, because the settings file's reader, the motion code and the motor
// window all need it and must not see one another.
namespace platform {

enum class StopMode {
    Immediate, // "&STOP" unticks ON and writes 0 at once: the panel's own behaviour
    Ramp,      // "&STOP" decelerates to the starting speed first, then writes 0
};

struct MotorConfig
{
    // Steps/s²; 0 is no ramp: every run at its set speed from the first step, as the panel does.
    double acceleration = 0;
    double deceleration = 0;
    // Steps/s: the rate at which a start or a stop may be instant.
    double startSpeed = 0;
    StopMode stop = StopMode::Immediate;
    // The motor's own limits, for the motor window's lost-step model; 0 when not given.
    double pullInRate = 0;      // steps/s
    double maxAcceleration = 0; // steps/s²

    bool ramped() const { return acceleration > 0; }
    bool operator==(const MotorConfig &) const = default;
};

} // namespace platform
