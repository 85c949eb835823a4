// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/InputLines.h"
#include "motion/MotorPanel.h"
#include "platform/InputConfig.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace sim {

// A machine's switches as status lines, on the panel's counted position: normally closed
// switches, each line high while its switch is tripped. The forward limit on S5, the backward
// limit on S4, home on S3 and the emergency stop on S6, as `config()` wires them.
class SimInputs final : public motion::InputLines
{
public:
    explicit SimInputs(motion::MotorPanel &panel)
        : m_panel(panel)
    {}

    static constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
    // The forward limit trips at this position or beyond, the backward one at minus
    // `backwardAt` or below, home at `homeAt` or below.
    std::int64_t forwardAt = Never;
    std::int64_t backwardAt = Never;
    std::int64_t homeAt = -Never;
    bool emergency = false;
    // Reads fail while set.
    bool broken = false;
    int reads = 0;

    std::optional<std::uint8_t> read() override
    {
        ++reads;
        if (broken)
            return std::nullopt;
        const std::int64_t position = m_panel.inputs().position();
        std::uint8_t image = 0;
        if (position >= forwardAt)
            image |= 1u << 5;
        if (-position >= backwardAt)
            image |= 1u << 4;
        if (position <= homeAt)
            image |= 1u << 3;
        if (emergency)
            image |= 1u << 6;
        return image;
    }

    static platform::InputConfig config()
    {
        platform::InputConfig config;
        config.forwardLimit.bit = 5;
        config.backwardLimit.bit = 4;
        config.home.bit = 3;
        config.emergency.bit = 6;
        return config;
    }

    // Wires the panel to these lines.
    void attach(const platform::InputConfig &c = config())
    {
        m_panel.setInputConfig(c);
        m_panel.setInputLines(this);
    }

private:
    motion::MotorPanel &m_panel;
};

} // namespace sim
