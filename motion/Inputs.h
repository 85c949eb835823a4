// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/InputLines.h"
#include "platform/InputConfig.h"
#include "platform/Text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace motion {

enum class InputSwitch { ForwardLimit, BackwardLimit, Home, Emergency };

// The rig's switches as the panel hears them, and the motor's position from home. A switch
// counts as active from the first read that finds it so (a stop is never delayed) and as released
// once its line has read inactive for the debounce time, on the panel's clock. The emergency stop
// and a read that fails hold until the line is released, the read works again, and the user has
// acknowledged them ("Azzera porta"). Without a wired switch or a source of lines, nothing is read
// and nothing ever stops.
class InputWatch
{
public:
    explicit InputWatch(std::function<std::int64_t()> clockNs)
        : m_clockNs(std::move(clockNs))
    {}

    void setConfig(const platform::InputConfig &config);
    const platform::InputConfig &config() const { return m_config; }
    // nullptr: no lines (the default). Not owned.
    void setLines(InputLines *lines);
    bool listening() const { return m_lines != nullptr && m_config.any(); }

    // Reads the lines, when listening.
    void poll();
    bool active(InputSwitch which) const { return m_active[std::size_t(which)]; }
    // The image of the last read that worked; nothing before one, or when not listening.
    std::optional<std::uint8_t> lastImage() const { return m_image; }
    bool readFails() const { return m_readFails; }

    // Why a motion turning `forward` must stop now: a limit switch active that way, the emergency
    // stop, or a read that failed; nothing when it may go on.
    std::optional<platform::Text> stopFor(bool forward) const;
    // Why every motion is refused: the emergency stop or a failed read, until acknowledged.
    std::optional<platform::Text> refusal() const;
    bool emergencyHolds() const { return m_latched; }
    // "Azzera porta": ends the hold once the line is released and the read works.
    void acknowledge();

    // The steps written since home, forward positive; uncertain from the start, after a stop by
    // a switch or a lost step, until a homing sets it.
    std::int64_t position() const { return m_position; }
    bool positionUncertain() const { return m_uncertain; }
    void stepWritten(bool forward) { m_position += forward ? 1 : -1; }
    void setHome()
    {
        m_position = 0;
        m_uncertain = false;
    }
    void loseTrack() { m_uncertain = true; }

private:
    void latch();

    std::function<std::int64_t()> m_clockNs;
    platform::InputConfig m_config;
    InputLines *m_lines = nullptr;
    std::array<bool, 4> m_active = {};
    // When each line was first read inactive since it last read active; -1 while active.
    std::array<std::int64_t, 4> m_inactiveSince = {-1, -1, -1, -1};
    std::optional<std::uint8_t> m_image;
    bool m_readFails = false;
    std::optional<platform::Text> m_failure;
    bool m_latched = false;
    std::int64_t m_position = 0;
    bool m_uncertain = true;
};

} // namespace motion
