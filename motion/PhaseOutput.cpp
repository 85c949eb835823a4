// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/PhaseOutput.h"

#include "motion/Convert.h"

#include <algorithm>

namespace motion {

namespace {

// Turns each phase into port writes: the pattern itself, or in step/dir mode a timed pulse on the
// configured lines. There step and writeRest go through put, which records the levels and when the
// write returned; step waits on the times kept from earlier writes before it changes a line. The
// recorded levels are relied on only while m_known is set, for one port and width.
std::uint8_t bitOf(int line)
{
    return line >= 0 && line < 8 ? std::uint8_t(1u << line) : std::uint8_t(0);
}

} // namespace

PhaseOutput::PhaseOutput(const platform::OutputConfig &config, OutputPort &port)
    : m_config(config)
    , m_port(port)
{}

void PhaseOutput::setConfig(const platform::OutputConfig &config)
{
    m_config = config;
    // The times are kept, so the next step writes its lines anew but still waits out the intervals
    // running from earlier writes.
    m_known = false;
}

void PhaseOutput::writePhase(std::int32_t port, std::int32_t width, std::int32_t value,
                             bool forward)
{
    if (m_config.mode != platform::OutputMode::StepDir) {
        m_port.write(port, width, value);
        return;
    }
    step(port, width, forward);
}

void PhaseOutput::writeRest(std::int32_t port, std::int32_t width)
{
    if (m_config.mode != platform::OutputMode::StepDir) {
        m_port.write(port, width, 0);
        return;
    }
    const std::uint8_t dirBit = bitOf(m_config.lines.dir);
    const bool same = m_known && port == m_portAddress && width == m_width;
    // Lines never written here are taken as low: DIR goes low with the rest, as it may change.
    const std::uint8_t dir = same ? std::uint8_t(m_levels & dirBit) : std::uint8_t(0);
    put(port, width, std::uint8_t(dir | enableLevel(false)));
    // A DIR that was kept has been stable since its older mark, so only an unknown one restarts
    // the setup time.
    if (!same)
        m_dirReturn = m_lastReturn;
    m_known = true;
    m_portAddress = port;
    m_width = width;
    m_enabled = m_config.lines.enable == platform::NoLine;
}

std::int32_t PhaseOutput::pattern(const TextField &field) const
{
    return m_config.mode == platform::OutputMode::StepDir ? 0 : ParseNumber(field.text(), true);
}

void PhaseOutput::step(std::int32_t port, std::int32_t width, bool forward)
{
    const platform::StepDirTiming &t = m_config.timing;
    const std::uint8_t stepBit = bitOf(m_config.lines.step);
    const std::uint8_t dirBit = bitOf(m_config.lines.dir);
    const bool hasEnable = m_config.lines.enable != platform::NoLine;
    if (m_known && (port != m_portAddress || width != m_width))
        m_known = false;

    const std::uint8_t dir = forward ? dirBit : std::uint8_t(0);
    const bool dirChanges = !m_known || (m_levels & dirBit) != dir;
    const bool enables = hasEnable && (!m_known || !m_enabled);
    if (dirChanges || enables) {
        // STEP is low here: the last step ended low, and so does rest.
        if (dirChanges)
            waitUntil(m_fallReturn + t.dirHoldNs);
        put(port, width, std::uint8_t(dir | enableLevel(true)));
        if (dirChanges)
            m_dirReturn = m_lastReturn;
        if (enables)
            m_enableReturn = m_lastReturn;
        m_known = true;
        m_portAddress = port;
        m_width = width;
        m_enabled = true;
    }

    // The latest deadline wins: with STEP fallen at 1000 and 500 to stay low, and DIR written at
    // 1200 with 200 of setup, the rise waits for 1500, not 1400.
    std::int64_t rise = std::max(m_fallReturn + t.stepLowNs, m_dirReturn + t.dirSetupNs);
    if (hasEnable)
        rise = std::max(rise, m_enableReturn + t.wakeNs);
    waitUntil(rise);
    put(port, width, std::uint8_t(m_levels | stepBit));
    waitUntil(m_lastReturn + t.stepHighNs);
    put(port, width, std::uint8_t(m_levels & ~stepBit));
    m_fallReturn = m_lastReturn;
}

void PhaseOutput::put(std::int32_t port, std::int32_t width, std::uint8_t levels)
{
    // The levels are kept as the driver reads them; an active-low STEP is inverted on the way.
    const std::uint8_t inverted = m_config.lines.stepActiveLow ? bitOf(m_config.lines.step) : 0;
    m_port.write(port, width, std::uint8_t(levels ^ inverted));
    m_lastReturn = m_port.now();
    m_levels = levels;
}

std::uint8_t PhaseOutput::enableLevel(bool active) const
{
    const platform::StepDirLines &lines = m_config.lines;
    if (lines.enable == platform::NoLine)
        return 0;
    // For an active-low enable, active gives 0 and inactive gives the line's bit; otherwise the
    // reverse.
    return active != lines.enableActiveLow ? bitOf(lines.enable) : std::uint8_t(0);
}

void PhaseOutput::waitUntil(std::int64_t deadline)
{
    if (deadline > m_port.now())
        m_port.waitUntil(deadline);
}

} // namespace motion
