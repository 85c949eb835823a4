// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/MotorPanel.h"

#include "motion/Convert.h"
#include "motion/RampedPacing.h"
#include "port/tavrenio.h"

namespace motion {

namespace {

// The byte offset at which the last `count` characters of a UTF-8 text begin.
std::size_t offsetOfLast(const std::string &text, std::size_t count)
{
    std::size_t offset = text.size();
    while (offset > 0 && count > 0) {
        --offset;
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80)
            --count;
    }
    return offset;
}

} // namespace

MotorPanel::MotorPanel(const Panel &panel, platform::WinApi &api)
    : m_p(panel)
    , m_api(api)
    , m_output(platform::OutputConfig{}, m_p.output)
    , m_pacing(std::make_unique<ConstantPacing>(*this))
    , m_inputs([this] { return m_p.output.now(); })
    , m_continuous(*this)
    , m_steps(*this)
    , m_sequence(*this)
    , m_editor(*this)
    , m_homing(*this)
{
    m_p.Button2.clicked.setHandler([this] { btnAzzeraClick(); });
    m_p.coDataType.changed.setHandler([this] { coDataTypeChange(); });
    m_p.cbDirect.clicked.setHandler([this] { cbDirectClick(); });
}

void MotorPanel::setOutputConfig(const platform::OutputConfig &config)
{
    m_output.setConfig(config);
    m_p.pump.setUnitNs(std::int64_t(config.unitMicroseconds) * 1000);
}

void MotorPanel::setMotorConfig(const platform::MotorConfig &config)
{
    m_motor = config;
    if (config.ramped())
        m_pacing = std::make_unique<RampedPacing>(*this, config);
    else
        m_pacing = std::make_unique<ConstantPacing>(*this);
}

void MotorPanel::checkMotionAllowed()
{
    if (m_refusal)
        throw platform::TextError(*m_refusal);
    m_inputs.poll();
    if (const auto refusal = m_inputs.refusal())
        throw platform::TextError(*refusal);
}

void MotorPanel::checkMotionAllowed(bool forward)
{
    checkMotionAllowed();
    if (const auto stop = m_inputs.stopFor(forward))
        throw platform::TextError(*stop);
}

bool MotorPanel::inputsStop(bool forward)
{
    m_forward = forward;
    if (m_halting)
        return true;
    m_inputs.poll();
    if (auto stop = m_inputs.stopFor(forward))
        haltMotion(std::move(*stop));
    return m_halting;
}

void MotorPanel::haltMotion(platform::Text reason)
{
    m_inputs.loseTrack();
    if (m_halting)
        return;
    m_halting = m_pacing->motionsUnderWay() > 0;
    ++m_halts;
    m_haltReport = std::move(reason);
}

void MotorPanel::reportHalt()
{
    if (!m_haltReport)
        return;
    const platform::Text reason = std::move(*m_haltReport);
    m_haltReport.reset();
    m_p.abil.setChecked(false);
    // The pacing writes no rest at this untick: the motion has written it.
    m_p.CheckBox1.setChecked(false);
    m_p.Timer1.setEnabled(false);
    m_p.Timer2.setEnabled(false);
    m_p.BitBtn1.setEnabled(false);
    throw platform::TextError(reason);
}

void MotorPanel::motionsEnded()
{
    m_halting = false;
}

void MotorPanel::writeRestAtStart()
{
    const platform::OutputConfig &config = outputConfig();
    if (config.mode != platform::OutputMode::StepDir || config.lines.enable == platform::NoLine)
        return;
    try {
        m_output.writeRest(ParseNumber(m_p.ePort.text(), true), m_p.coDataType.itemIndex());
    } catch (const EConvertError &) {
        // No port to write to; the first step disables nothing either.
    }
}

bool MotorPanel::pauseCut(Pauser pauser)
{
    // Once the window is to close (and, for a continuous run, ON is unticked), the routines unwind
    // without waiting, whatever their delay; a ramped stop's pauses run out, unless the switches
    // end it.
    if (pauser != Pauser::Stop && m_p.pump.closePending() &&
        (pauser == Pauser::Step || !m_p.CheckBox1.checked()))
        return true;
    return m_pacing->motionsUnderWay() > 0 && inputsStop(m_forward);
}

void MotorPanel::Pause(int count, Pauser pauser)
{
    if (count <= 0)
        return;
    const auto cut = [this, pauser] { return pauseCut(pauser); };
    if (cut())
        return;
    if (!m_inputs.listening() || m_pacing->motionsUnderWay() == 0)
        return m_p.pump.pause(count, cut);
    // A pump that waits for the whole pause at once hears nothing but messages: the switches are
    // read at every unit.
    for (int i = 0; i < count && !cut(); ++i)
        m_p.pump.pause(1, cut);
}

void MotorPanel::PauseNs(std::int64_t ns, Pauser pauser)
{
    const auto cut = [this, pauser] { return pauseCut(pauser); };
    if (cut())
        return;
    m_p.pump.pauseNs(ns, cut);
}

double MotorPanel::rateOfDelay(std::int64_t delay) const
{
    if (delay <= 0)
        return 0;
    return 1e9 / (double(delay) * double(outputConfig().unitMicroseconds) * 1000.0);
}

void MotorPanel::raisePriority()
{
    m_api.SetThreadPriority(m_api.GetCurrentThread(), platform::THREAD_PRIORITY_TIME_CRITICAL);
}

void MotorPanel::btnAzzeraClick()
{
    const std::int32_t port = ParseNumber(m_p.ePort.text(), true);
    m_output.writeRest(port, m_p.coDataType.itemIndex());
    // The rest written, an emergency stop that was released is acknowledged.
    m_inputs.acknowledge();
}

void MotorPanel::coDataTypeChange()
{
    const int index = m_p.coDataType.itemIndex();
    // The list holds three items; anything else is no width to take a digit count from.
    if (index < 0 || index > 2)
        return;
    const int digits = 2 << index;
    m_p.coDataType.setTag(digits);
    m_p.Edit1.setMaxLength(digits);
    const std::string text = m_p.Edit1.text();
    const std::size_t keep = offsetOfLast(text, std::size_t(digits));
    if (keep > 0)
        m_p.Edit1.setText(text.substr(keep));
}

void MotorPanel::cbDirectClick()
{
    tavrenio::SetDirectIO(m_p.cbDirect.checked());
}

} // namespace motion
