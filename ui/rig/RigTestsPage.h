// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/AxisTest.h"
#include "motion/LatencyTest.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TMain;

// The wake-ups of a latency test, counted in bins of microseconds, drawn as bars whose heights
// grow with the logarithm of their counts: the late few show beside the many on time.
class LatencyHistogram : public QWidget
{
    Q_OBJECT

public:
    explicit LatencyHistogram(QWidget *parent = nullptr);
    void setCounts(std::vector<std::uint64_t> counts, std::int64_t binNs);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::uint64_t> m_counts;
    std::int64_t m_binNs = 1000;
};

// The settings window's page of tests: how late this machine wakes from the panel's pauses, and
// so how fast it can step safely; and an axis moved to and fro to find how fast and how hard the
// motor follows, whose last good figures go into the settings file's [Motore].
class RigTestsPage : public QWidget
{
    Q_OBJECT

public:
    explicit RigTestsPage(TMain &main, QWidget *parent = nullptr);
    ~RigTestsPage() override;

    // The virtual port's model of the motor (the motor window's), when it runs; set once by the
    // program. Without it the user says whether the shaft came back to its mark.
    using LostStepSource = std::function<std::optional<motion::LostStepReport>()>;
    static void setLostStepSource(LostStepSource source);

    // A test runs: the panel's motion waits for it to end.
    static bool testRunning();
    // The panel's motion runs: no test starts.
    bool motionRunning() const;

    // What a test found, for the window's tests.
    const motion::LatencyTest *latencyTest() const { return m_latency.get(); }
    const motion::AxisTest &axisTest() const { return *m_axis; }

    // Runs the latency test to its end or "Ferma": a nested loop of the panel's pauses.
    void runLatencyTest();
    void runAxisTest();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void showLatencyResults();
    void showAxisState();
    void updateAxisDelay();
    void useTheseValues();
    void setBusy(bool busy);
    void say(QLabel *label, const QString &text, bool problem = false);

    TMain &m_main;
    std::shared_ptr<motion::LatencyTest> m_latency;
    std::shared_ptr<motion::AxisTest> m_axis;
    std::shared_ptr<motion::PanelAxisRig> m_rig;
    bool m_refusedMotion = false;

    // Prova latenza
    QLabel *m_latencyTitle;
    QLabel *m_durationLabel;
    QSpinBox *m_duration;
    QPushButton *m_latencyStart;
    QPushButton *m_latencyStop;
    QProgressBar *m_latencyProgress;
    QLabel *m_latencyFigures;
    LatencyHistogram *m_histogram;
    QLabel *m_safeRates;
    QLabel *m_sliderVerdict;
    QLabel *m_latencyNote;

    // Prova asse
    QLabel *m_axisTitle;
    QLabel *m_stepsLabel;
    QSpinBox *m_steps;
    QLabel *m_repeatsLabel;
    QSpinBox *m_repeats;
    QLabel *m_rateLabel;
    QSpinBox *m_rate;
    QPushButton *m_rateUp;
    QPushButton *m_rateDown;
    QLabel *m_accelerationLabel;
    QSpinBox *m_acceleration;
    QPushButton *m_accelerationUp;
    QPushButton *m_accelerationDown;
    QLabel *m_axisDelay;
    QPushButton *m_axisStart;
    QPushButton *m_axisStop;
    QLabel *m_axisResult;
    QLabel *m_markQuestion;
    QPushButton *m_markYes;
    QPushButton *m_markNo;
    QLabel *m_marginLabel;
    QSpinBox *m_margin;
    QCheckBox *m_alsoEdit6;
    QPushButton *m_useValues;
    QLabel *m_written;
};

// The page for the settings window's tab "Prove".
QWidget *makeRigTestsPage(TMain &main, QWidget *parent);
