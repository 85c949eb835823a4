// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Inputs.h"

#include <utility>

namespace motion {

namespace {

// Turns the rig's status lines into switch states and reasons to stop the motor. poll takes one
// image, updates the flag of each wired switch and latches on a failed read or an active emergency
// stop; stopFor and refusal only look at the stored state, so they are as fresh as the last poll.
// The latch outlasts its cause until acknowledge, which polls again before deciding to drop it.
const platform::InputConfig::Input &inputOf(const platform::InputConfig &config, InputSwitch which)
{
    switch (which) {
    case InputSwitch::ForwardLimit:
        return config.forwardLimit;
    case InputSwitch::BackwardLimit:
        return config.backwardLimit;
    case InputSwitch::Home:
        return config.home;
    case InputSwitch::Emergency:
        break;
    }
    return config.emergency;
}

constexpr InputSwitch Switches[] = {InputSwitch::ForwardLimit, InputSwitch::BackwardLimit,
                                    InputSwitch::Home, InputSwitch::Emergency};

} // namespace

void InputWatch::setConfig(const platform::InputConfig &config)
{
    m_config = config;
    m_active = {};
    // The old flags belonged to other bits and polarities. The latch is kept, so a new
    // configuration does not end a hold.
    m_inactiveSince = {-1, -1, -1, -1};
    m_image.reset();
}

void InputWatch::setLines(InputLines *lines)
{
    m_lines = lines;
}

void InputWatch::poll()
{
    if (!listening())
        return;
    const std::optional<std::uint8_t> image = m_lines->read();
    if (!image) {
        // The switch flags and the last image stay as the previous good read left them.
        m_readFails = true;
        m_failure = m_lines->failure();
        latch();
        return;
    }
    m_readFails = false;
    m_image = image;
    const std::int64_t now = m_clockNs();
    const std::int64_t debounceNs = std::int64_t(m_config.debounceMs) * 1'000'000;
    for (const InputSwitch which : Switches) {
        const platform::InputConfig::Input &input = inputOf(m_config, which);
        if (!input.wired())
            continue;
        const std::size_t i = std::size_t(which);
        const bool high = (*image >> input.bit) & 1;
        if (high == input.activeHigh) {
            m_active[i] = true;
            m_inactiveSince[i] = -1;
            continue;
        }
        if (m_inactiveSince[i] < 0)
            m_inactiveSince[i] = now;
        // With a debounce of 5 ms, a line first read inactive at 100 ms is released by the first
        // poll at 105 ms or later; one active read in between starts the count again.
        if (m_active[i] && now - m_inactiveSince[i] >= debounceNs)
            m_active[i] = false;
    }
    if (active(InputSwitch::Emergency))
        latch();
}

void InputWatch::latch()
{
    m_latched = true;
    // acknowledge clears the latch but not this, so the position stays uncertain until setHome.
    m_uncertain = true;
}

std::optional<platform::Text> InputWatch::stopFor(bool forward) const
{
    // The latch stops both directions; a limit stops only motion towards it, so the motor can
    // still be driven off the switch.
    if (m_latched)
        return refusal();
    if (forward && active(InputSwitch::ForwardLimit))
        return platform::Text(MORADEL_TEXT("Inputs", "Finecorsa avanti: motore fermato"));
    if (!forward && active(InputSwitch::BackwardLimit))
        return platform::Text(MORADEL_TEXT("Inputs", "Finecorsa indietro: motore fermato"));
    return std::nullopt;
}

std::optional<platform::Text> InputWatch::refusal() const
{
    if (!m_latched)
        return std::nullopt;
    // Comes before the emergency test because after a failed read that flag may be out of date.
    if (m_readFails)
        return platform::Text(MORADEL_TEXT("Inputs", "Ingressi non leggibili (%1): motore fermato"),
                              {platform::TextArg::Of(m_failure ? *m_failure : platform::Text())});
    if (active(InputSwitch::Emergency))
        return platform::Text(MORADEL_TEXT("Inputs", "Emergenza: motore fermato"));
    return platform::Text(MORADEL_TEXT("Inputs", "Il motore resta fermo finch\u00E9 non si preme "
                                                 "\"Azzera porta\""));
}

void InputWatch::acknowledge()
{
    poll();
    if (!m_readFails && !active(InputSwitch::Emergency))
        m_latched = false;
}

} // namespace motion
