// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control/MotorFigures.h"

#include "platform/linux/LinuxHost.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QJsonValue>

// Gathers the figures as a JSON object from whichever motor the output mode selects: the step and
// direction motor for StepDir, the half-step model otherwise. The rate is asked for at the port's
// own time, or at 0 when the host has no port state.
QJsonObject MotorFigures(const VirtualMotorWindow &window, const platform::LinuxHost &host)
{
    const auto port = host.portState();
    const std::uint64_t now = port ? port->now : 0;
    const motormodel::LostSteps &lost = window.lostSteps();
    // Without limits the value is JSON null, which a script can tell from a count of 0.
    const QJsonValue lostSteps = lost.limited() ? QJsonValue(qint64(lost.lost())) : QJsonValue();
    if (window.outputConfig().mode == platform::OutputMode::StepDir) {
        const motormodel::StepDirMotor &motor = window.stepDir();
        return {{"steps", qint64(motor.steps())},
                {"position", qint64(motor.position())},
                {"rate", motor.stepRate(now)},
                {"shaft_degrees", motor.angleDegrees()},
                {"early_edges", qint64(motor.earlyEdges())},
                {"lost_steps", lostSteps}};
    }
    const motormodel::StepperModel &motor = window.model();
    // Dividing by 2.0 keeps an odd half step: 5 half steps give 2.5 steps.
    return {{"half_steps", qint64(motor.halfStepsMoved())},
            {"steps", double(motor.halfStepsMoved()) / 2.0},
            {"position_half_steps", qint64(motor.position())},
            {"rate", motor.stepRate(now)},
            {"shaft_degrees", motor.angleDegrees()},
            {"jumps", qint64(motor.jumps())},
            {"lost_steps", lostSteps}};
}
