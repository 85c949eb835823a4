// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The rig's inputs, as [Ingressi] of its settings file wires them: which status line each switch
// is on and how it reads when active, and how a homing moves. Kept beside the motor's
// configuration: the settings reader, the motion code and the motor window all need it.
namespace platform {

struct InputConfig
{
    struct Input
    {
        // The status register's bit the switch is wired to, 3 to 7 (S3 to S7); -1 when not wired.
        int bit = -1;
        // Active when the line reads high (a normally-closed switch with a pull-up, open).
        bool activeHigh = true;
        bool wired() const { return bit >= 0; }
        bool operator==(const Input &) const = default;
    };

    Input forwardLimit;
    Input backwardLimit;
    Input home;
    Input emergency;
    // How long a line must stay inactive before a switch counts as released, in ms.
    int debounceMs = 5;
    // A homing's way towards the home switch, its speed, how far it backs off the switch at most,
    // and how far it looks for it.
    bool homeForward = false;
    double homeSpeed = 100;         // steps/s
    std::int64_t homeBackoff = 200; // steps
    std::int64_t homeTravel = 100'000;

    // Some switch is wired: without one the panel reads nothing.
    bool any() const
    {
        return forwardLimit.wired() || backwardLimit.wired() || home.wired() || emergency.wired();
    }
    bool operator==(const InputConfig &) const = default;
};

} // namespace platform
