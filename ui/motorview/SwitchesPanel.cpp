// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/SwitchesPanel.h"

#include "motion/MotorPanel.h"
#include "ui/ErrorReport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Shows four switches as lamps with the position below them, and lets the user start a homing or
// work the emergency stop. The constructor lays the widgets out once from the input configuration;
// after that a timer calls refresh, which reads the motor panel's inputs and only restyles what is
// there. One index links a switch, its configuration, its name and its lamp, so this array,
// inputOf and the constructor's names must keep the same order.
constexpr motion::InputSwitch Switches[] = {
    motion::InputSwitch::ForwardLimit, motion::InputSwitch::BackwardLimit,
    motion::InputSwitch::Home, motion::InputSwitch::Emergency};

const platform::InputConfig::Input &inputOf(const platform::InputConfig &config, std::size_t i)
{
    const platform::InputConfig::Input *inputs[] = {&config.forwardLimit, &config.backwardLimit,
                                                    &config.home, &config.emergency};
    // The pointer array is local but what it points to belongs to config, so the reference holds
    // as long as config does.
    return *inputs[i];
}

} // namespace

SwitchesPanel::SwitchesPanel(motion::MotorPanel &panel, ErrorReport &report,
                             EmergencyButton emergency, QWidget *parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_report(report)
{
    setObjectName(QStringLiteral("switches"));
    const QString names[] = {tr("Finecorsa avanti"), tr("Finecorsa indietro"), tr("Home"),
                             tr("Emergenza")};
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const platform::InputConfig &config = m_panel.inputs().config();
    int column = 0;
    for (std::size_t i = 0; i < m_lamps.size(); ++i) {
        auto *lamp = new QLabel(names[i], this);
        lamp->setObjectName(QStringLiteral("switch%1").arg(i));
        lamp->setAlignment(Qt::AlignCenter);
        lamp->setAccessibleName(names[i]);
        // An unwired switch still gets its label, hidden and outside the grid, so refresh can go
        // through the whole array without null checks. With only home and emergency wired, their
        // lamps take columns 0 and 1.
        lamp->setVisible(inputOf(config, i).wired());
        if (inputOf(config, i).wired())
            layout->addWidget(lamp, 0, column++);
        m_lamps[i] = lamp;
    }
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setAccessibleName(tr("Posizione"));
    layout->addWidget(m_position, 1, 0, 1, std::max(column, 1));

    m_home = new QPushButton(tr("Cerca &home"), this);
    m_home->setObjectName(QStringLiteral("seekHome"));
    m_home->setEnabled(config.home.wired());
    // The two buttons share the lamps' width: with four lamps each spans two columns, this one
    // from 0 and the emergency button from 2. With one lamp or none, std::max keeps the spans at 1
    // and the buttons side by side.
    layout->addWidget(m_home, 2, 0, 1, std::max(column / 2, 1));
    connect(m_home, &QPushButton::clicked, this,
            [this] { m_report.run([this] { m_panel.homing().seekHome(); }); });
    if (emergency) {
        m_emergency = new QPushButton(tr("&Emergenza"), this);
        m_emergency->setObjectName(QStringLiteral("emergency"));
        m_emergency->setCheckable(true);
        layout->addWidget(m_emergency, 2, std::max(column / 2, 1), 1, std::max(column / 2, 1));
        // The callback is moved into the lambda, so the parameter must not be used after this.
        connect(m_emergency, &QPushButton::toggled, this,
                [emergency = std::move(emergency)](bool pressed) { emergency(pressed); });
    }

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &SwitchesPanel::refresh);
    m_timer->start(100);
    // Fills the lamps and the position at once rather than at the first timeout; it needs all of
    // them created by now.
    refresh();
}

void SwitchesPanel::refresh()
{
    const motion::InputWatch &inputs = m_panel.inputs();
    for (std::size_t i = 0; i < m_lamps.size(); ++i) {
        const bool active = inputs.active(Switches[i]);
        m_lamps[i]->setStyleSheet(active ? QStringLiteral("background: #e04040; color: white;")
                                         : QStringLiteral("background: #d8d8d8; color: black;"));
        m_lamps[i]->setToolTip(active ? tr("attivo") : tr("a riposo"));
    }
    const QString steps = tr("Posizione: %n passi", nullptr, int(inputs.position()));
    m_position->setText(inputs.positionUncertain() ? tr("%1 (posizione incerta)").arg(steps)
                                                   : steps);
}
