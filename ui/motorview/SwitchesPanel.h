// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class ErrorReport;
class QLabel;
class QPushButton;
class QTimer;

namespace motion {
class MotorPanel;
}

// The rig's switches in the motor window: a lamp for each switch [Ingressi] wires, named after
// what it means, the position from home ("posizione incerta" until a homing), "Cerca home", and
// on the virtual port a button "Emergenza" that presses and releases the machine's emergency
// stop by clicks.
class SwitchesPanel : public QWidget
{
    Q_OBJECT

public:
    // Presses (true) or releases (false) the virtual machine's emergency stop.
    using EmergencyButton = std::function<void(bool pressed)>;

    // What fails in "Cerca home" goes to `report`. Without `emergency`, no button "Emergenza".
    SwitchesPanel(motion::MotorPanel &panel, ErrorReport &report, EmergencyButton emergency,
                  QWidget *parent = nullptr);

    // Shows the switches and the position as last read.
    void refresh();

private:
    motion::MotorPanel &m_panel;
    ErrorReport &m_report;
    std::array<QLabel *, 4> m_lamps = {};
    QLabel *m_position = nullptr;
    QPushButton *m_home = nullptr;
    QPushButton *m_emergency = nullptr;
    QTimer *m_timer = nullptr;
};
