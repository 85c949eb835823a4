// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>

class VirtualMotorWindow;

namespace platform {
class LinuxHost;
}

// The motor window's figures for a script: the steps moved, the rate, the shaft's place, the
// lost steps, as the window last looked at the port.
QJsonObject MotorFigures(const VirtualMotorWindow &window, const platform::LinuxHost &host);
