// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/StepperModel.h"
#include "platform/OutputConfig.h"
#include "ui/motorview/LostSteps.h"
#include "ui/motorview/StepDirMotor.h"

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

// "Motore virtuale": what the virtual port drives, made visible. A stepper motor on D0 to D3
// turns as the writes drive it, with its data lines, counters, warnings and a timing diagram; or,
// as the rig's output says, counted in half steps, or behind a STEP/DIR driver board.
// It polls the port's state on a timer, never per write: the writes and the polling both run on
// the main thread, the polling between two writes, so nothing is locked.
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

    explicit VirtualMotorWindow(const platform::LinuxHost &host, QWidget *parent = nullptr);
    ~VirtualMotorWindow() override;

    // At start-up: keeps the port's recent writes and opens the window beside `main`, showing
    // the rig's output as `config` says, when the running driver drives the virtual port;
    // otherwise nothing, and null. A double click on the main window's status bar shows the
    // window again once closed. When the rig ramps, the figures show the rate the main window's
    // run heads for.
    static std::unique_ptr<VirtualMotorWindow>
    openAtStartUp(platform::LinuxHost &host, TMain &main,
                  const platform::OutputConfig &config = {});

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
    const motorview::LostSteps &lostSteps() const { return m_lostSteps; }

    // The report that shows what fails in the window's handlers, the export's failures among
    // them: the main window's once the window opens beside it, until then one of its own.
    void setReport(ErrorReport &report);

    // For the tests, which click no dialog and fill no disk: runs the set-up export dialog in
    // place of its modal loop and says whether a file was chosen; writes the dump in place of
    // platform::WriteFileSafely, with its way of failing. Empty: the window's own.
    using ExportDialogRunner = std::function<bool(QFileDialog &)>;
    using ExportWriter = std::function<int(const std::string &path, std::string_view bytes)>;
    void setExportSeams(ExportDialogRunner runner, ExportWriter writer);

    // Shows the window beside `main`, on the side of the screen with more room, and raises it.
    void showBeside(const QWidget &main);

    // Where a window whose frame has `size` goes beside the main window's frame `main` within the
    // screen's `area`: on the side with more room when it fits on both, on the side where it fits
    // otherwise, never over the main window; as high as the screen allows, its top level with
    // the main window's when it can be. Returns the frame's rectangle.
    static QRect placeBeside(const QRect &main, const QSize &size, const QRect &area);
    static constexpr int Gap = 8;

    const motion::StepperModel &model() const { return m_model; }
    // The driver and its motor in step/dir mode.
    const motorview::StepDirMotor &stepDir() const { return m_stepDir; }
    // Reads what the port received since the last poll and shows it; texts too when asked (the
    // timer and the pauses ask every TextInterval: figures that change faster cannot be read).
    void poll(bool withTexts = true);

    // The frames drawn and the processor time they took, for the benchmark.
    std::int64_t frames() const { return m_frames; }
    std::int64_t frameNs() const { return m_frameNs; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Throws what fails, for the report to show.
    void exportVcd();
    void showState(std::uint64_t now);
    void showCoilsState(std::uint64_t now);
    void showDriverState(std::uint64_t now);
    // The shaft's angle within the turn, from the rig's steps of a turn.
    double shaftDegrees() const;
    int stepsPerTurn() const;
    // Step/dir: the shaft's angle, the steps the driver took less those the rotor lost.
    double driverDegrees() const;
    void apply(std::uint8_t value, std::uint64_t microseconds);
    // Everything counted again from the writes the port still holds.
    void recount();
    // The line that says why the last step was lost, or nothing.
    QString lostReasonText() const;
    // The note below the picture: why steps were lost first, then `note`.
    void showNote(const QString &note);
    QString legendText() const;
    QString widestFigure() const;
    // Whether the main window's rig ramps, which gives the figures a line for the target rate.
    bool ramped() const;
    // The figures' size for the lines they hold now.
    void fitFigures();
    // "Obiettivo: N passi/s" inserted below the speed when the rig ramps.
    void addTarget(QString &figures, bool halves) const;
    // How long before a pause's deadline a frame may still start.
    std::int64_t frameBudgetNs() const;
    void setPollInterval(int ms);
    bool textsDue() const;
    // A pause began: a look at the port then, when a frame is due, lands right after a write.
    void pauseBegins();

    const platform::LinuxHost &m_host;
    platform::OutputConfig m_config;
    motion::StepperModel m_model;
    motorview::StepDirMotor m_stepDir;
    motorview::LostSteps m_lostSteps;
    std::int64_t m_lostHalfSteps = 0; // phases: the half steps the rotor lies behind the field
    std::uint64_t m_seen = 0;         // writes of the history read so far
    std::uint64_t m_missed = 0;       // writes the history no longer held when polled
    std::int64_t m_frames = 0;
    std::int64_t m_frameNs = 0;
    std::int64_t m_frameCostNs = 300'000;
    std::int64_t m_lastLookNs = 0;  // when the port was last looked at and shown
    std::int64_t m_lastTextsNs = 0; // and its figures
    bool m_inPause = false;         // the look comes from a pause's beginning
    bool m_ramped = false;          // the figures hold the target rate
    QPointer<TMain> m_main;         // whose motor panel runs the motor, once opened beside it
    QTimer m_timer;
    DataLamps *m_lamps;
    MotorPicture *m_picture;
    TextLines *m_figures;
    QLabel *m_legend = nullptr;
    QLabel *m_warning;
    QLabel *m_note;
    TimingDiagram *m_diagram;
    QPushButton *m_export;
    std::unique_ptr<ErrorReport> m_ownReport;
    QPointer<ErrorReport> m_report;
    ExportDialogRunner m_exportRunner;
    ExportWriter m_exportWriter;
};
