// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/StepDirModel.h"

namespace motormodel {

StepDirModel::StepDirModel(const platform::OutputConfig &config)
    : m_config(config)
{}

bool StepDirModel::line(int index) const
{
    // An index outside 0 to 7 reads as low and never reaches the shift.
    return index >= 0 && index < 8 && ((m_data >> index) & 1) != 0;
}

bool StepDirModel::enabled() const
{
    const platform::StepDirLines &lines = m_config.lines;
    if (lines.enable == platform::NoLine)
        return true;
    return line(lines.enable) != lines.enableActiveLow;
}

void StepDirModel::apply(std::uint8_t data, std::int64_t ns)
{
    const platform::StepDirLines &lines = m_config.lines;
    const platform::StepDirTiming &t = m_config.timing;
    // The old levels must be read before m_data is overwritten, since edges are found by comparing
    // them with the new ones.
    const bool wasEnabled = enabled();
    // STEP's level as the driver takes it: an active-low STEP pulses by going low.
    const bool stepWas = line(lines.step) != lines.stepActiveLow;
    const bool dirWas = line(lines.dir);
    m_data = data;
    const bool stepIs = line(lines.step) != lines.stepActiveLow;

    if (enabled() && !wasEnabled)
        m_enabledAt = ns;
    // DIR first: a DIR that changes in the write of a rising edge is read as it comes.
    if (line(lines.dir) != dirWas) {
        // stepWas also catches a DIR change in the very write that drops STEP: m_fell still holds
        // the previous fall here, as this one is recorded only further down.
        if (stepWas || ns - m_fell < t.dirHoldNs)
            ++m_faults.shortHold;
        m_dirChanged = ns;
    }
    if (stepIs && !stepWas) {
        ++m_rising;
        if (ns - m_fell < t.stepLowNs)
            ++m_faults.shortLow;
        // A DIR change in this same write has just set m_dirChanged to ns, so the setup time is 0
        // and counts as short whenever dirSetupNs is above 0.
        if (ns - m_dirChanged < t.dirSetupNs)
            ++m_faults.shortSetup;
        m_rose = ns;
        if (!enabled()) {
            ++m_faults.whileDisabled;
        } else {
            if (lines.enable != platform::NoLine && ns - m_enabledAt < t.wakeNs)
                ++m_faults.beforeWake;
            m_direction = line(lines.dir) ? 1 : -1;
            m_position += m_direction;
            ++m_steps;
        }
    } else if (!stepIs && stepWas) {
        if (ns - m_rose < t.stepHighNs)
            ++m_faults.shortHigh;
        m_fell = ns;
    }
}

void StepDirModel::resetCounts()
{
    m_steps = 0;
    m_rising = 0;
    m_faults = {};
}

double StepDirModel::angleDegrees() const
{
    const std::int64_t turn = m_config.stepsPerTurn > 0 ? m_config.stepsPerTurn : 200;
    // The remainder keeps the sign of the position: at 200 steps a turn, position -1 gives -1,
    // then 199, which is 358.2 degrees.
    std::int64_t within = m_position % turn;
    if (within < 0)
        within += turn;
    return double(within) * 360.0 / double(turn);
}

} // namespace motormodel
