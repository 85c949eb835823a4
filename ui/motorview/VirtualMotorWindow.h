// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motormodel/VirtualMotor.h"
#include "platform/OutputConfig.h"
#include "platform/PortView.h"
#include "ui/motorview/PauseWatch.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class DataLamps;
class ErrorReport;
class QAction;
class QFileDialog;
class MotorPicture;
class QLabel;
class QPushButton;
class TextLines;
class TimingDiagram;
class TMain;

namespace platform {
class LinuxHost;
}
namespace motion {
class MotorPanel;
}

// "Motore virtuale": what the virtual port drives, made visible; on a real rig ("Motore — ppdev
// /dev/parport0") what the panel wrote to it. A stepper motor on D0 to D3 turns as the writes
// drive it, with its data lines, counters, warnings and a timing diagram; or, as the rig's output
// says, counted in half steps, or behind a STEP/DIR driver board.
// It looks at the port through a port view on a timer and as pauses begin, never per write: the
// writes and the looks both run on the main thread, a look between two writes, so nothing is
// locked. The motor's model (motormodel::VirtualMotor) says what the figures are; the window words
// and draws them.
class VirtualMotorWindow : public QWidget
{
    Q_OBJECT

public:
    // Its size as designed, the client area.
    static constexpr int DesignedWidth = 360;
    static constexpr int DesignedHeight = 520;
    static constexpr int FrameInterval = 17;   // ms: at most 60 frames a second
    static constexpr int PausedInterval = 34;  // ms: between pauses' beginnings
    static constexpr int StillInterval = 100;  // ms: nothing moving
    static constexpr int HiddenInterval = 250; // ms: keeps counting while closed
    static constexpr int TextInterval = 200;   // ms: between two looks of the figures

    // Shows what `port` shows; the port view must outlive the window.
    explicit VirtualMotorWindow(platform::PortView &port, QWidget *parent = nullptr);
    // Shows the virtual port of the driver running on `host`, which must outlive the window.
    explicit VirtualMotorWindow(platform::LinuxHost &host, QWidget *parent = nullptr);
    ~VirtualMotorWindow() override;

    // The rate the main window's run heads for while the rig ramps; nothing when it does not.
    using TargetRate = std::function<std::optional<double>()>;

    // At start-up: has the port keep its recent writes and opens the window beside `main`,
    // showing the rig's output as the port view says, when the view shows a running driver's
    // port; otherwise nothing, and null. On a real rig the window is made but neither shown nor
    // keeping writes: showBeside() opens it when the user asks. What fails in the window's handlers
    // goes to `report`; while the rig ramps, the figures show `target`.
    static std::unique_ptr<VirtualMotorWindow> openAtStartUp(platform::PortView &port,
                                                             QWidget &main, ErrorReport &report,
                                                             TargetRate target = {});
    // The same beside the panel `main`, for the virtual port of the driver running on `host`,
    // with its report and its ramp's target; a double click on its status bar shows the window
    // again once closed.
    static std::unique_ptr<VirtualMotorWindow>
    openAtStartUp(platform::LinuxHost &host, TMain &main,
                  const platform::OutputConfig &config = {});

    void setTargetRate(TargetRate target);
    // The rig's switches below the figures, when [Ingressi] wires one: their lamps, the position,
    // "Cerca home", and with `emergency` the virtual machine's button "Emergenza". Once.
    void addSwitches(motion::MotorPanel &panel, ErrorReport &report,
                     std::function<void(bool pressed)> emergency = {});

    // What the port's lines drive, from the settings file's [Uscita]: the coils of the phase
    // patterns (the default), counted in half steps, or a STEP/DIR driver. Another output starts
    // the counts again from the writes the port still holds.
    void setOutputConfig(const platform::OutputConfig &config);
    const platform::OutputConfig &outputConfig() const { return m_config; }

    // The motor's limits, from the settings file's [Motore]: its pull-in rate (steps/s) and the
    // acceleration its torque and load allow (steps/s²). With either, the steps a real motor
    // would lose are marked: the rotor stays behind the field, the figures count "Passi persi"
    // and the note says why. Without both (the default), a perfect motor. New limits start the
    // counts again from the writes the port still holds.
    void setMotorLimits(std::optional<double> pullInStepsPerSecond,
                        std::optional<double> maxAccelerationStepsPerSecond2);
    const motormodel::LostSteps &lostSteps() const { return m_motor.lostSteps(); }

    // The counts start again from 0: steps, lost steps and their reason, jumps or early edges.
    // A double click on the figures does it, and the action below (Ctrl+R, and the figures'
    // context menu).
    void resetCounts();
    QAction *resetAction() const { return m_resetAction; }

    // The report that shows what fails in the window's handlers, the export's failures among
    // them: the main window's once the window opens beside it, until then one of its own.
    void setReport(ErrorReport &report);

    // For the tests, which click no dialog and fill no disk: runs the set-up export dialog in
    // place of its modal loop and says whether a file was chosen; writes the dump in place of
    // platform::WriteFileSafely, with its way of failing. Empty: the window's own.
    using ExportDialogRunner = std::function<bool(QFileDialog &)>;
    using ExportWriter = std::function<int(const std::string &path, std::string_view bytes)>;
    void setExportSeams(ExportDialogRunner runner, ExportWriter writer);

    // Shows the window beside `main`, on the side of the screen with more room, and raises it;
    // the port keeps its recent writes from then on.
    void showBeside(const QWidget &main);

    // Where a window whose frame has `size` goes beside the main window's frame `main` within the
    // screen's `area`: on the side with more room when it fits on both, on the side where it fits
    // otherwise, never over the main window; as high as the screen allows, its top level with
    // the main window's when it can be. Returns the frame's rectangle.
    static QRect placeBeside(const QRect &main, const QSize &size, const QRect &area);
    static constexpr int Gap = 8;

    const motormodel::StepperModel &model() const { return m_motor.coils(); }
    // The driver and its motor in step/dir mode.
    const motormodel::StepDirMotor &stepDir() const { return m_motor.stepDir(); }
    const motormodel::VirtualMotor &motor() const { return m_motor; }
    // Reads what the port received since the last poll and shows it; texts too when asked (the
    // timer and the pauses ask every TextInterval: figures that change faster cannot be read).
    void poll(bool withTexts = true);

    // The frames drawn and the processor time they took, for the benchmark.
    std::int64_t frames() const { return m_frames; }
    std::int64_t frameNs() const { return m_frameNs; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    VirtualMotorWindow(std::unique_ptr<platform::PortView> ownPort, QWidget *parent);

    // Throws what fails, for the report to show.
    void exportVcd();
    // The figures, and unless `figuresOnly` the warning and the note.
    void showState(std::uint64_t now, bool figuresOnly = false);
    // The line that says why the last step was lost, or nothing.
    QString lostReasonText(const motormodel::LostSteps::Reason &reason) const;
    // The note below the picture: why steps were lost first, then `note`.
    void showNote(const QString &reason, const QString &note);
    QString legendText() const;
    QString widestFigure() const;
    // The figures' size for the lines they hold now.
    void fitFigures();
    // How long before a pause's deadline a frame may still start.
    std::int64_t frameBudgetNs() const;
    void setPollInterval(int ms);
    bool textsDue() const;
    // A pause began: a look at the port then, when a frame is due, lands right after a write.
    void pauseBegins();

    std::unique_ptr<platform::PortView> m_ownPort;
    platform::PortView &m_port;
    platform::OutputConfig m_config;
    std::string m_rig; // the rig that the title names; empty: the virtual port
    motormodel::VirtualMotor m_motor;
    TargetRate m_target;
    std::int64_t m_frames = 0;
    std::int64_t m_frameNs = 0;
    std::int64_t m_frameCostNs = 300'000;
    std::int64_t m_lastLookNs = 0;    // when the port was last looked at and shown
    std::int64_t m_lastTextsNs = 0;   // and its figures
    std::int64_t m_lastFiguresNs = 0; // the figures alone, where no frame had room
    bool m_inPause = false;           // the look comes from a pause's beginning
    bool m_ramped = false;            // the figures hold the target rate
    bool m_figuresOnly = false;       // the next frame draws only the figures
    QTimer m_timer;
    DataLamps *m_lamps;
    MotorPicture *m_picture;
    TextLines *m_figures;
    QLabel *m_legend = nullptr;
    QLabel *m_warning;
    QLabel *m_note;
    TimingDiagram *m_diagram;
    QPushButton *m_export;
    QAction *m_resetAction;
    std::unique_ptr<ErrorReport> m_ownReport;
    QPointer<ErrorReport> m_report;
    ExportDialogRunner m_exportRunner;
    ExportWriter m_exportWriter;
    PauseWatch m_pauseWatch;
};
