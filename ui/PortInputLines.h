// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/InputLines.h"
#include "platform/InputConfig.h"

#include <functional>
#include <string>

// The rig's status lines read through the port layer, at the status register beside the data
// port that the panel's address field names.
class PortInputLines final : public motion::InputLines
{
public:
    // `address` gives the data port's address as the field holds it (hexadecimal).
    PortInputLines(std::function<std::string()> address, const platform::InputConfig &config);

    std::optional<std::uint8_t> read() override;
    platform::Text failure() const override { return m_failure; }

private:
    std::function<std::string()> m_address;
    std::uint8_t m_wanted = 0; // the status bits [Ingressi] wires
    platform::Text m_failure;
};
