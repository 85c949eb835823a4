// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/MotorPanel.h"
#include "motion/TavrenioOutputPort.h"
#include "platform/InputConfig.h"
#include "platform/OutputConfig.h"
#include "platform/Text.h"
#include "platform/WinApi.h"
#include "settings/StartSettings.h"
#include "ui/ErrorReport.h"
#include "ui/QtControls.h"
#include "ui/QtFileDialog.h"
#include "ui/QtMessagePump.h"
#include "ui/QtTimer.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class RigWindow;
class Shape;
class TForm1;

// The main window: its controls are the motor panel's state. Every event of a control reaches
// its handler through the window's error report.
class TMain : public QWidget
{
    Q_OBJECT

public:
    // What the status bar's tooltip says about the port driver: what it drives when it runs,
    // why it does not and how to fix that otherwise.
    struct DriverNotes
    {
        platform::Text description;
        platform::Text failure;
    };

    // Builds the window from its design, then runs FormCreate. The motion routines pause through
    // `pauses` when given (benchmarks compare ways of pausing), else through the window's own.
    // FormCreate takes the settings file as the start read it when `settings` is given, else it
    // reads the file itself.
    explicit TMain(platform::WinApi &api, DriverNotes notes = {}, QWidget *parent = nullptr,
                   motion::MessagePump *pauses = nullptr,
                   const settings::StartSettings *settings = nullptr);
    ~TMain() override;

    // The About window that "About..." shows.
    void setAboutWindow(TForm1 *form) { m_form1 = form; }
    // Where the status bar's tooltip reads the notes again each time it shows, so that it tells of
    // writes that stop arriving during a run (a device unplugged).
    void setDriverNotesSource(std::function<DriverNotes()> source)
    {
        m_notesSource = std::move(source);
    }

    ErrorReport &report() { return m_report; }
    motion::MotorPanel &motorPanel() { return *m_motorPanel; }
    // The rig's output, from the settings file's [Uscita] as FormCreate found it.
    const platform::OutputConfig &outputConfig() const { return m_motorPanel->outputConfig(); }
    // The rig's ramps and the motor's limits, from [Motore].
    const platform::MotorConfig &motorConfig() const { return m_motorPanel->motorConfig(); }

    // The program's and the settings file's paths, as FormCreate and "&Salva ed Esci" use them.
    std::string executablePath() const { return modulePath(); }
    std::string settingsFilePath() const { return settingsPath(); }
    // A handler of the panel runs: a motion goes on inside its pauses.
    bool handlerRunning() const { return m_closing && m_closing->depth() > 0; }
    // A new rig from the settings window, taken at once: the output, the ramps, the switches (read
    // anew from the port with their new lines) and, with `restartDriver`, the driver stopped,
    // removed, installed and started again from its file, the status bar then telling its new
    // state. Only while no handler runs.
    void takeRig(const platform::OutputConfig &output, const platform::MotorConfig &motor,
                 const platform::InputConfig &inputs, bool restartDriver);
    // The settings window "Impostazioni" (the status bar's gear button, Ctrl+,): one at a time.
    void openRigWindow();
    RigWindow *rigWindow() const { return m_rigWindow; }

    void FormCreate();
    void btnExitClick();
    void Button1Click();
    void BitBtn6Click();

    // The frame's placement: the designed place, moved only as far as it takes to show the whole
    // window within the screen's area.
    static QPoint keepOnScreen(const QRect &frame, const QRect &area);
    static constexpr int DesignedLeft = 737;
    static constexpr int DesignedTop = 118;

signals:
    // The window has closed: the application ends.
    void closed();
    // The status bar was double-clicked: the virtual motor window shows again.
    void statusBarDoubleClicked();
    // takeRig has set the new rig, before it restarts the driver: what shows the rig (the motor
    // window, the driver's signal names) follows.
    void rigTaken();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Design;
    static Design *build(TMain *form);
    std::string modulePath() const;
    std::string settingsPath() const;
    void closeNow();
    void showDriverNotes();

    platform::WinApi &m_api;
    DriverNotes m_notes;
    std::function<DriverNotes()> m_notesSource;
    bool m_driverOpened = false;
    ErrorReport m_report;
    std::unique_ptr<Design> m_d;
    TForm1 *m_form1 = nullptr;
    std::unique_ptr<motion::Closing> m_closing;
    bool m_closeAccepted = false;
    bool m_placed = false;
    RigWindow *m_rigWindow = nullptr;

public:
    // The controls as the motor panel sees them.
    QtTextField ePort;
    QtTextField Edit1;
    QtTextField Edit2;
    QtTextField Edit3;
    QtTextField Edit4;
    QtTextField Edit5;
    QtTextField Edit6;
    QtTextField Edit7;
    QtTextField Edit8;
    QtTextField Edit9;
    QtWidthSelector coDataType;
    QtCheckBox cbDirect;
    QtCheckBox CheckBox1;
    QtCheckBox CheckBox2;
    QtCheckBox CheckBox3;
    QtCheckBox CheckBox4;
    QtCheckBox abil;
    QtSlider TrackBar1;
    QtButton BitBtn1;
    QtButton BitBtn2;
    QtButton BitBtn3;
    QtButton BitBtn4;
    QtButton BitBtn5;
    QtButton BitBtn6;
    QtButton BitBtn7;
    QtButton BitBtn8;
    QtButton BitBtn9;
    QtButton Button1;
    QtButton Button2;
    QtButton Button3;
    QtButton Button4;
    QtMemo Memo1;
    QtTimer Timer1;
    QtTimer Timer2;
    QtIndicator Shape1;
    QtFileDialog OpenDialog1;
    QtFileDialog SaveDialog1;
    QtMessagePump pump;

private:
    // [Uscita] of the settings file: the panel's output and unit, its problems reported once.
    void loadOutputSettings(const settings::OutputSettings &output);
    // [Motore]: the ramps and the motor's limits, their problems reported once.
    void loadMotorSettings(const settings::MotorSettings &motor);
    // A rig section present but wrong: no motion until it is mended, said in its box and the bar.
    void refuseMotionForRig(const char *section, const platform::Text &report);
    // The status bar's text: the driver's state, and a rig refused while it lasts.
    void showDriverState();
    QStringList m_refusedSections;
    std::vector<platform::Text> m_refusalReports;
    // [Ingressi]: the switches; a wrong section refuses motion. The switches are read between
    // motions too, and the status bar says when the emergency stop holds.
    void loadInputSettings(const settings::InputSettings &inputs);

    const settings::StartSettings *m_startSettings = nullptr; // only while FormCreate runs

    motion::TavrenioOutputPort m_outputPort;
    // Before the panel, which reads through it until it goes.
    std::unique_ptr<motion::InputLines> m_inputLines;
    std::unique_ptr<motion::MotorPanel> m_motorPanel;
};
