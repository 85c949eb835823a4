// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PortInputLines.h"

#include "motion/Convert.h"
#include "port/tavrenio.h"

#include <exception>

namespace {

std::uint8_t bitOf(const platform::InputConfig::Input &input)
{
    return input.wired() ? std::uint8_t(1u << input.bit) : 0;
}

} // namespace

PortInputLines::PortInputLines(std::function<std::string()> address,
                               const platform::InputConfig &config)
    : m_address(std::move(address))
    , m_wanted(std::uint8_t(bitOf(config.forwardLimit) | bitOf(config.backwardLimit) |
                            bitOf(config.home) | bitOf(config.emergency)))
{}

std::optional<std::uint8_t> PortInputLines::read()
{
    std::int32_t base = 0;
    try {
        base = motion::ParseNumber(m_address(), true);
    } catch (const std::exception &) {
        m_failure = platform::Text(MORADEL_TEXT("Inputs", "l'indirizzo della porta non è valido"));
        return std::nullopt;
    }
    const tavrenio::PortReading reading = tavrenio::PortReadX(base + 1, 0);
    if (!reading.done) {
        m_failure = platform::Text(MORADEL_TEXT("Inputs", "la lettura della porta non riesce"));
        return std::nullopt;
    }
    // A switch on a line that the driver file leaves unwired would read as never tripped: the
    // rig is not what [Ingressi] says, and the panel must not move as if it were.
    if ((reading.inputs & m_wanted) != m_wanted) {
        m_failure = platform::Text(
            MORADEL_TEXT("Inputs", "una linea di [Ingressi] non è collegata nel file del driver"));
        return std::nullopt;
    }
    return std::uint8_t(tavrenio::StatusLevels(platform::BYTE(reading.value)) & m_wanted);
}
