// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Pacing.h"
#include "platform/Text.h"

#include <array>
#include <cstdint>

namespace motion {

class MotorPanel;

// "Cerca home": the motor moves towards the home switch ([Ingressi]'s way) at its homing speed,
// paced as the rig paces a step run (its ramp included), until the switch is active; then it
// backs off at a quarter of that speed until the switch is released, and the position is 0 there.
// A limit switch or the emergency stop ends it as they end any motion; so does a search that
// runs its whole travel without finding home, or a back-off that cannot release the switch.
class Homing
{
public:
    explicit Homing(MotorPanel &panel);
    Homing(const Homing &) = delete;
    Homing &operator=(const Homing &) = delete;

    // Throws a TextError when the rig has no home switch, when motion is refused, and when the
    // homing fails (after the rest).
    void seekHome();

    // A homing is under way.
    bool seeking() const { return m_seeking; }

private:
    // One step from phase `phase` the way `forward`; false when the motion is to end (a close of
    // the window pending; when the switches ended it, the rest is written and the reason thrown).
    bool step(Pacing::Motion &motion, std::int64_t &phase, bool forward, std::int32_t delay,
              std::int64_t remaining);
    void fail(platform::Text reason);
    std::int32_t delayFor(double rate) const;

    MotorPanel &m_panel;
    std::int32_t m_port = 0;
    std::array<std::int32_t, 4> m_typed = {};
    bool m_seeking = false;
};

} // namespace motion
