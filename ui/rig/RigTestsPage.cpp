// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rig/RigTestsPage.h"

#include "motion/Convert.h"
#include "platform/PauseGrid.h"
#include "settings/ProfileDocument.h"
#include "settings/ProfileFile.h"
#include "settings/RigKeys.h"
#include "settings/SectionReader.h"
#include "settings/Settings.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Kept outside the page because it must outlive it: a run whose page was destroyed still comes
// back to its function, which clears the flag there. It also keeps a second test from starting
// inside the first one's event handling.
bool g_testRunning = false;
// May be empty. The rig's lambda looks it up at each call, so a source set after the page was
// built takes effect too.
RigTestsPage::LostStepSource g_lostSteps;

// Used both to choose the bin width and to ask for the counts; the two must agree for the scale to
// be right.
constexpr int HistogramBins = 40;

QString micros(std::int64_t ns)
{
    // One decimal below 10 µs, none from there on: 9500 ns reads "9.5", 12,345 ns reads "12".
    return QString::number(double(ns) / 1000.0, 'f', ns < 10'000 ? 1 : 0);
}

QString whole(double value)
{
    // Rounds down, so that a limit is not shown higher than it is; the small addend keeps a rate
    // that came out as 1999.9999999999 from reading 1999.
    return QString::number(std::int64_t(std::floor(value + 1e-9)));
}

// A bin width of whole microseconds that shows the wake-ups up to twice the 99th percentile.
std::int64_t binWidthNs(std::int64_t p99Ns)
{
    // For a p99 of 30,000 ns the range is 60,000 ns, 1500 ns a bin, rounded up to 2000 ns: 40 bins
    // then reach 80 µs. The floor of 20,000 ns gives the narrowest bin, 1 µs.
    const std::int64_t range = std::max<std::int64_t>(20'000, 2 * p99Ns);
    const std::int64_t perBin = (range + HistogramBins - 1) / HistogramBins;
    return std::max<std::int64_t>(1000, (perBin + 999) / 1000 * 1000);
}

} // namespace

LatencyHistogram::LatencyHistogram(QWidget *parent)
    : QWidget(parent)
{
    // With a fixed vertical policy the height stays at that of sizeHint(), while the width takes
    // what the layout gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LatencyHistogram::setCounts(std::vector<std::uint64_t> counts, std::int64_t binNs)
{
    m_counts = std::move(counts);
    m_binNs = std::max<std::int64_t>(1, binNs);
    // Only schedules the painting, so the calls made on each progress report of a running test can
    // merge into one repaint.
    update();
}

QSize LatencyHistogram::sizeHint() const
{
    return {360, fontMetrics().height() * 6};
}

QSize LatencyHistogram::minimumSizeHint() const
{
    return {200, fontMetrics().height() * 6};
}

void LatencyHistogram::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    painter.fillRect(rect(), pal.base());
    const int textHeight = fontMetrics().height();
    // Leaves one line of text free below the plot for the two ends of the scale.
    const QRect plot = rect().adjusted(2, 2, -2, -textHeight - 2);
    painter.setPen(pal.color(QPalette::Mid));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
    // hence the correction.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.setPen(pal.color(QPalette::Text));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("0 µs"));
    // The right-hand label is the lower edge of the last bin: 40 bins of 2 µs span 80 µs and the
    // label reads "≥ 78 µs". Without counts the span is taken as one bin.
    const std::int64_t span = m_binNs * std::int64_t(std::max<std::size_t>(1, m_counts.size()));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("≥ %1 µs").arg(micros(span - m_binNs)));
    if (m_counts.empty())
        return;
    const std::uint64_t most = *std::max_element(m_counts.begin(), m_counts.end());
    // With nothing but zeros `top` below would be 0 and the heights would be divided by it.
    if (most == 0)
        return;
    // The heights are logarithmic, so that a few late wake-ups stay visible beside thousands of
    // punctual ones. With a highest count of 999 the top is 3: a count of 99 fills two thirds of
    // the height, one of 9 a third. Adding 1 gives a single wake-up a bar above zero.
    const double top = std::log10(double(most) + 1);
    const double barWidth = double(plot.width() - 2) / double(m_counts.size());
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i] == 0)
            continue;
        const double height = std::log10(double(m_counts[i]) + 1) / top * (plot.height() - 2);
        // The bar leaves a gap of one pixel to its neighbour, but keeps at least one pixel of
        // width when the plot is narrow.
        const QRectF bar(plot.left() + 1 + barWidth * double(i), plot.bottom() - height,
                         std::max(1.0, barWidth - 1), height);
        // The last bin holds everything later: drawn in the colour of a warning.
        painter.fillRect(bar, i + 1 == m_counts.size() ? QColor(Qt::red)
                                                       : pal.color(QPalette::Highlight));
    }
}

void RigTestsPage::setLostStepSource(LostStepSource source)
{
    g_lostSteps = std::move(source);
}

bool RigTestsPage::testRunning()
{
    return g_testRunning;
}

// Builds both tests' controls without their texts, connects them, then lets retranslate() and
// showAxisState() fill them in. The axis test and its rig are shared pointers because a run takes
// copies of its own and may go on after the page is destroyed; the rig's lambda captures nothing
// of the page for the same reason.
RigTestsPage::RigTestsPage(TMain &main, QWidget *parent)
    : QWidget(parent)
    , m_main(main)
    , m_axis(std::make_shared<motion::AxisTest>())
    , m_rig(std::make_shared<motion::PanelAxisRig>(
          main.motorPanel(), [] { return g_lostSteps ? g_lostSteps() : std::nullopt; }))
{
    setObjectName(QStringLiteral("RigTestsPage"));
    // Side by side: the page fits a screen of 1280 x 720 (1920 x 1080 at 150%) in a tab.
    auto *layout = new QHBoxLayout(this);

    // Prova latenza
    auto *latencyBox = new QGroupBox(this);
    latencyBox->setObjectName(QStringLiteral("latencyBox"));
    auto *lg = new QGridLayout(latencyBox);
    m_latencyTitle = new QLabel(latencyBox);
    m_latencyTitle->setWordWrap(true);
    m_durationLabel = new QLabel(latencyBox);
    m_duration = new QSpinBox(latencyBox);
    m_duration->setObjectName(QStringLiteral("latencyDuration"));
    // The lower bound keeps the duration, by which the progress is divided, above zero.
    m_duration->setRange(1, 600);
    m_duration->setValue(10);
    m_durationLabel->setBuddy(m_duration);
    m_latencyStart = new QPushButton(latencyBox);
    m_latencyStart->setObjectName(QStringLiteral("latencyStart"));
    m_latencyStop = new QPushButton(latencyBox);
    m_latencyStop->setObjectName(QStringLiteral("latencyStop"));
    m_latencyStop->setEnabled(false);
    m_latencyProgress = new QProgressBar(latencyBox);
    // In thousandths of the test's duration, as runLatencyTest() computes it.
    m_latencyProgress->setRange(0, 1000);
    m_latencyProgress->setValue(0);
    m_latencyProgress->setTextVisible(false);
    m_latencyFigures = new QLabel(latencyBox);
    m_latencyFigures->setObjectName(QStringLiteral("latencyFigures"));
    m_latencyFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_histogram = new LatencyHistogram(latencyBox);
    m_histogram->setObjectName(QStringLiteral("latencyHistogram"));
    m_safeRates = new QLabel(latencyBox);
    m_safeRates->setObjectName(QStringLiteral("safeRates"));
    m_safeRates->setWordWrap(true);
    m_sliderVerdict = new QLabel(latencyBox);
    m_sliderVerdict->setObjectName(QStringLiteral("sliderVerdict"));
    m_sliderVerdict->setWordWrap(true);
    m_latencyNote = new QLabel(latencyBox);
    m_latencyNote->setObjectName(QStringLiteral("latencyNote"));
    m_latencyNote->setWordWrap(true);
    lg->addWidget(m_latencyTitle, 0, 0, 1, 4);
    lg->addWidget(m_durationLabel, 1, 0);
    lg->addWidget(m_duration, 1, 1);
    lg->addWidget(m_latencyStart, 1, 2);
    lg->addWidget(m_latencyStop, 1, 3);
    lg->addWidget(m_latencyProgress, 2, 0, 1, 4);
    lg->addWidget(m_latencyFigures, 3, 0, 1, 4);
    lg->addWidget(m_histogram, 4, 0, 1, 4);
    lg->addWidget(m_safeRates, 5, 0, 1, 4);
    lg->addWidget(m_sliderVerdict, 6, 0, 1, 4);
    lg->addWidget(m_latencyNote, 7, 0, 1, 4);
    lg->setColumnStretch(1, 1);
    layout->addWidget(latencyBox, 1, Qt::AlignTop);

    // Prova asse
    auto *axisBox = new QGroupBox(this);
    axisBox->setObjectName(QStringLiteral("axisBox"));
    auto *ag = new QGridLayout(axisBox);
    m_axisTitle = new QLabel(axisBox);
    m_axisTitle->setWordWrap(true);
    const platform::MotorConfig &motor = main.motorConfig();
    // The range goes in before the value: a spin box starts with 0 to 99 and would cut a value
    // such as 200 to 99.
    auto spin = [axisBox](const char *name, int min, int max, int value) {
        auto *box = new QSpinBox(axisBox);
        box->setObjectName(QLatin1String(name));
        box->setRange(min, max);
        box->setValue(value);
        return box;
    };
    m_stepsLabel = new QLabel(axisBox);
    m_steps = spin("axisSteps", 1, 1'000'000, 200);
    m_repeatsLabel = new QLabel(axisBox);
    m_repeats = spin("axisRepeats", 1, 1000, 3);
    m_rateLabel = new QLabel(axisBox);
    // Starts from the motor's pull-in rate when the settings give one, otherwise from 200 steps/s.
    m_rate = spin("axisRate", 1, 100'000,
                  motor.pullInRate > 0 ? int(std::lround(motor.pullInRate)) : 200);
    m_accelerationLabel = new QLabel(axisBox);
    // The first positive figure wins: the motor's maximum acceleration, then the acceleration of
    // the panel's ramp, then 1000. The field itself also takes 0, which runs without a ramp.
    m_acceleration = spin("axisAcceleration", 0, 10'000'000,
                          int(std::lround(motor.maxAcceleration > 0 ? motor.maxAcceleration
                                          : motor.acceleration > 0  ? motor.acceleration
                                                                    : 1000.0)));
    m_stepsLabel->setBuddy(m_steps);
    m_repeatsLabel->setBuddy(m_repeats);
    m_rateLabel->setBuddy(m_rate);
    m_accelerationLabel->setBuddy(m_acceleration);
    auto button = [axisBox](const char *name) {
        auto *b = new QPushButton(axisBox);
        b->setObjectName(QLatin1String(name));
        // In a dialog a push button is auto-default unless told otherwise, and Return typed in a
        // spin box could press it and start the motor.
        b->setAutoDefault(false);
        return b;
    };
    m_rateUp = button("axisRateUp");
    m_rateDown = button("axisRateDown");
    m_accelerationUp = button("axisAccelerationUp");
    m_accelerationDown = button("axisAccelerationDown");
    m_axisDelay = new QLabel(axisBox);
    m_axisDelay->setObjectName(QStringLiteral("axisDelay"));
    m_axisStart = button("axisStart");
    m_axisStop = button("axisStop");
    // Stop waits for a run: runAxisTest() enables it and setBusy(false) disables it again.
    m_axisStop->setEnabled(false);
    m_axisResult = new QLabel(axisBox);
    m_axisResult->setObjectName(QStringLiteral("axisResult"));
    m_axisResult->setWordWrap(true);
    m_markQuestion = new QLabel(axisBox);
    m_markYes = button("markYes");
    m_markNo = button("markNo");
    m_marginLabel = new QLabel(axisBox);
    m_margin = spin("axisMargin", 0, 90, 15);
    m_marginLabel->setBuddy(m_margin);
    m_alsoEdit6 = new QCheckBox(axisBox);
    m_alsoEdit6->setObjectName(QStringLiteral("axisAlsoEdit6"));
    m_useValues = button("axisUseValues");
    m_written = new QLabel(axisBox);
    m_written->setObjectName(QStringLiteral("axisWritten"));
    m_written->setWordWrap(true);
    // These two were made before the `button` helper, so they get its setting here.
    for (QPushButton *b : {m_latencyStart, m_latencyStop})
        b->setAutoDefault(false);

    ag->addWidget(m_axisTitle, 0, 0, 1, 4);
    ag->addWidget(m_stepsLabel, 1, 0);
    ag->addWidget(m_steps, 1, 1);
    ag->addWidget(m_repeatsLabel, 2, 0);
    ag->addWidget(m_repeats, 2, 1);
    ag->addWidget(m_rateLabel, 3, 0);
    ag->addWidget(m_rate, 3, 1);
    ag->addWidget(m_rateUp, 3, 2);
    ag->addWidget(m_rateDown, 3, 3);
    ag->addWidget(m_accelerationLabel, 4, 0);
    ag->addWidget(m_acceleration, 4, 1);
    ag->addWidget(m_accelerationUp, 4, 2);
    ag->addWidget(m_accelerationDown, 4, 3);
    ag->addWidget(m_axisDelay, 5, 0, 1, 4);
    auto *runRow = new QHBoxLayout;
    runRow->addWidget(m_axisStart);
    runRow->addWidget(m_axisStop);
    runRow->addStretch(1);
    ag->addLayout(runRow, 6, 0, 1, 4);
    ag->addWidget(m_axisResult, 7, 0, 1, 4);
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(m_markQuestion);
    markRow->addWidget(m_markYes);
    markRow->addWidget(m_markNo);
    markRow->addStretch(1);
    ag->addLayout(markRow, 8, 0, 1, 4);
    ag->addWidget(m_marginLabel, 9, 0);
    ag->addWidget(m_margin, 9, 1);
    ag->addWidget(m_alsoEdit6, 10, 0, 1, 4);
    auto *useRow = new QHBoxLayout;
    useRow->addWidget(m_useValues);
    useRow->addStretch(1);
    ag->addLayout(useRow, 11, 0, 1, 4);
    ag->addWidget(m_written, 12, 0, 1, 4);
    ag->setColumnStretch(1, 1);
    layout->addWidget(axisBox, 1, Qt::AlignTop);

    // Tab goes through each test in the order it reads.
    const QList<QWidget *> order = {m_duration,       m_latencyStart,     m_latencyStop,
                                    m_steps,          m_repeats,          m_rate,
                                    m_rateUp,         m_rateDown,         m_acceleration,
                                    m_accelerationUp, m_accelerationDown, m_axisStart,
                                    m_axisStop,       m_markYes,          m_markNo,
                                    m_margin,         m_alsoEdit6,        m_useValues};
    // Links each widget to the one before it, hence the start at 1. A new control has to be put in
    // the list at its place to be reached in reading order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(m_latencyStart, &QPushButton::clicked, this, [this] { runLatencyTest(); });
    connect(m_latencyStop, &QPushButton::clicked, this, [this] {
        // Null until the first latency test has been started.
        if (m_latency)
            m_latency->stop();
    });
    // The four 10% buttons rely on setValue() to hold the result within the field's range, so at
    // the top of the range a further increase changes nothing.
    connect(m_rateUp, &QPushButton::clicked, this,
            [this] { m_rate->setValue(int(motion::TenPercent(m_rate->value(), true))); });
    connect(m_rateDown, &QPushButton::clicked, this,
            [this] { m_rate->setValue(int(motion::TenPercent(m_rate->value(), false))); });
    connect(m_accelerationUp, &QPushButton::clicked, this, [this] {
        m_acceleration->setValue(int(motion::TenPercent(m_acceleration->value(), true)));
    });
    connect(m_accelerationDown, &QPushButton::clicked, this, [this] {
        m_acceleration->setValue(int(motion::TenPercent(m_acceleration->value(), false)));
    });
    // Connected after the starting value was set, so the first delay text comes from retranslate()
    // below.
    connect(m_rate, &QSpinBox::valueChanged, this, [this] { updateAxisDelay(); });
    connect(m_axisStart, &QPushButton::clicked, this, [this] { runAxisTest(); });
    // The click is handled while runAxisTest() is still inside run(); the buttons are put back
    // there once run() returns, not here.
    connect(m_axisStop, &QPushButton::clicked, this, [this] { m_axis->stop(*m_rig); });
    connect(m_markYes, &QPushButton::clicked, this, [this] {
        // The answer settles the state that the run left open, so the result is shown again after
        // it.
        m_axis->answer(true);
        showAxisState();
    });
    connect(m_markNo, &QPushButton::clicked, this, [this] {
        m_axis->answer(false);
        showAxisState();
    });
    connect(m_useValues, &QPushButton::clicked, this, [this] { useTheseValues(); });

    // While a test runs the panel's own motion waits: its starting controls, and Return, which
    // presses the sequence's "Avvia".
    for (QObject *control :
         {static_cast<QObject *>(main.BitBtn1.widget()),
          static_cast<QObject *>(main.BitBtn7.widget()),
          static_cast<QObject *>(main.Button3.widget()),
          static_cast<QObject *>(main.Button4.widget()),
          static_cast<QObject *>(main.CheckBox1.widget()), static_cast<QObject *>(&main)})
        if (control)
            control->installEventFilter(this);

    // Has to come after the widgets and the axis test exist: it sets their texts and also computes
    // the axis delay and the latency results. showAxisState() then sets the enabled state of the
    // answer buttons and of the button that writes the values.
    retranslate();
    showAxisState();
}

// The page can be destroyed from within a running test's event handling. Both tests are told to
// stop; their run functions hold their own references, find the page gone and clear g_testRunning.
RigTestsPage::~RigTestsPage()
{
    if (m_latency)
        m_latency->stop();
    m_axis->stop(*m_rig);
}

bool RigTestsPage::motionRunning() const
{
    motion::MotorPanel &panel = m_main.motorPanel();
    // Any one sign is enough: a continuous loop under way, a rate now, a rate being headed for, or
    // the panel's timer switched on.
    return panel.continuous().depth() > 0 || panel.currentRate() > 0 || panel.targetRate() > 0 ||
           m_main.Timer1.enabled();
}

// Sets the buttons for a test under way or for none. Which Stop button is enabled depends on
// m_axis->running(), so with `busy` true and the axis test not running it is the latency test's.
void RigTestsPage::setBusy(bool busy)
{
    g_testRunning = busy;
    m_latencyStart->setEnabled(!busy);
    m_latencyStop->setEnabled(busy && !m_axis->running());
    m_axisStart->setEnabled(!busy);
    m_axisStop->setEnabled(busy && m_axis->running());
    m_useValues->setEnabled(!busy && m_axis->lastGood().has_value());
    // The refusal is told once per test; clearing the mark here lets the next test tell it again.
    if (!busy)
        m_refusedMotion = false;
}

void RigTestsPage::say(QLabel *label, const QString &text, bool problem)
{
    label->setText(text);
    // The empty style sheet matters: without it a label that once showed a problem would stay red.
    label->setStyleSheet(problem ? QStringLiteral("color: #c00000;") : QString());
}

// Runs the whole test before returning, with the panel's pump handling events in its pauses. The
// page can therefore be clicked, hidden or destroyed in the middle, which is why nothing of the
// page is touched after a pause without a look at `self`.
void RigTestsPage::runLatencyTest()
{
    if (g_testRunning)
        return;
    if (motionRunning()) {
        say(m_latencyNote, tr("Il motore è in moto: la prova parte a motore fermo."), true);
        return;
    }
    // Belongs to the main window's panel, not to the page, so the callbacks can still use it once
    // the page is gone.
    motion::MessagePump &pump = m_main.motorPanel().panel().pump;
    const std::int64_t unitNs = std::int64_t(m_main.outputConfig().unitMicroseconds) * 1000;
    // Widened before multiplying: the default of 10 s is already 10,000,000,000 ns, too much for
    // 32 bits.
    const std::int64_t durationNs = std::int64_t(m_duration->value()) * 1'000'000'000;
    // Held here too: the page may go while its run is under way.
    const auto test = std::make_shared<motion::LatencyTest>(
        unitNs, [] { return platform::monotonicNs(); },
        [&pump] { pump.pause(1, [&pump] { return pump.closePending(); }); });
    // The member lets the Stop button, hideEvent() and the destructor reach the test, and keeps
    // its statistics for showLatencyResults() after the run.
    m_latency = test;
    // At the priority the motion loops run at: they raise it at their first step.
    m_main.motorPanel().raisePriority();
    say(m_latencyNote, tr("Prova in corso: il motore aspetta che finisca."));
    m_latencyProgress->setValue(0);
    // From here on eventFilter() holds back the panel's starting controls, so this comes before
    // the run.
    setBusy(true);
    // Turns null when the page is destroyed, which the callback and the code after the run check
    // before using a member.
    const QPointer<RigTestsPage> self(this);
    // The plain pointer is enough, since the local `test` outlives run(). On a pending close or a
    // vanished page the callback stops the test and returns before it reaches the progress bar.
    test->run(durationNs, [&, raw = test.get()](std::int64_t elapsed) {
        if (pump.closePending() || !self) {
            raw->stop();
            return;
        }
        // 2.5 s of 10 s gives 250. The last report can come after the planned end, so the value is
        // held at 1000.
        m_latencyProgress->setValue(int(std::min<std::int64_t>(1000, elapsed * 1000 / durationNs)));
        showLatencyResults();
    });
    // Without the page just the file's flag can be reset; setBusy() would write to destroyed
    // members.
    if (!self) {
        g_testRunning = false;
        return;
    }
    setBusy(false);
    // A stopped test leaves the bar where it got to. A finished one is set to the end, because the
    // last progress report may have come short of it.
    m_latencyProgress->setValue(test->stopped() ? m_latencyProgress->value() : 1000);
    say(m_latencyNote,
        test->stopped() ? tr("Prova fermata: le cifre valgono per il tempo misurato.") : QString());
    showLatencyResults();
}

void RigTestsPage::showLatencyResults()
{
    // The case before the first test, and of a test stopped before it measured a wake-up: the
    // figures are replaced and an empty histogram keeps its frame.
    if (!m_latency || m_latency->stats().count() == 0) {
        m_latencyFigures->setText(tr("Nessuna misura."));
        m_histogram->setCounts({}, 1000);
        m_safeRates->clear();
        m_sliderVerdict->clear();
        return;
    }
    const motion::LatencyStats &stats = m_latency->stats();
    // This one figure feeds the bin width, the rates and the verdict below, so that they describe
    // the same measurement.
    const std::int64_t p99 = stats.percentileNs(99);
    m_latencyFigures->setText(
        tr("Ritardo dei risvegli: p50 %1 µs, p99 %2 µs, max %3 µs (risvegli misurati: %4)")
            .arg(micros(stats.percentileNs(50)), micros(p99), micros(stats.maxNs()))
            .arg(stats.count()));
    // The same width goes to the counting and to the drawing; otherwise the scale would not match
    // the bars.
    const std::int64_t binNs = binWidthNs(p99);
    m_histogram->setCounts(stats.histogram(HistogramBins, binNs), binNs);
    m_histogram->setAccessibleDescription(m_latencyFigures->text());

    const platform::OutputConfig &config = m_main.outputConfig();
    using M = platform::OutputMode;
    // The three rates come from the same p99 and the same configuration, with the output mode
    // exchanged, so the user can compare the modes without changing the rig's settings.
    const QString rates = tr("Con questa macchina: fino a %1 passi/s in step/dir")
                              .arg(whole(motion::SafeStepRate(config, M::StepDir, p99))) +
                          QLatin1Char('\n') +
                          tr("Con questa macchina: fino a %1 passi/s in fasi")
                              .arg(whole(motion::SafeStepRate(config, M::Phases, p99))) +
                          QLatin1Char('\n') +
                          tr("Con questa macchina: fino a %1 mezzi passi/s in mezzi passi")
                              .arg(whole(motion::SafeStepRate(config, M::HalfSteps, p99))) +
                          QLatin1Char('\n') +
                          tr("(il p99 dei ritardi sommato ai tempi di un passo, in unità di %1 µs)")
                              .arg(config.unitMicroseconds);
    m_safeRates->setText(rates);

    // The slider's top rate: the rate of "Tempo di ritardo a Vmax" in the rig's mode.
    const double safe = motion::SafeStepRate(config, config.mode, p99);
    // The field is free text. A text that is no number throws in StrToInt(), and a delay that
    // gives no positive rate is thrown as the same error, so both end in the one message of the
    // handler.
    try {
        const std::int32_t top = motion::StrToInt(m_main.Edit6.text());
        const double rate = m_main.motorPanel().rateOfDelay(top);
        if (rate <= 0)
            throw motion::EConvertError("");
        // The tolerance lets a rate equal to the limit but for rounding count as within it.
        if (rate <= safe + 1e-6)
            say(m_sliderVerdict,
                tr("La velocità in cima al cursore (Tempo di ritardo a Vmax %1: %2 passi/s) è "
                   "entro questo limite.")
                    .arg(top)
                    .arg(whole(rate)));
        else
            say(m_sliderVerdict,
                tr("La velocità in cima al cursore (Tempo di ritardo a Vmax %1: %2 passi/s) è "
                   "oltre questo limite: un Tempo di ritardo a Vmax di almeno %3 ci sta.")
                    .arg(top)
                    .arg(whole(rate))
                    .arg(motion::DelayForRate(safe, config.unitMicroseconds)),
                true);
    } catch (const motion::EConvertError &) {
        say(m_sliderVerdict, tr("Il Tempo di ritardo a Vmax non è un numero di unità."), true);
    }
}

// The panel can run just the rates that whole delay units give, so the typed rate is turned into a
// delay and back. At a unit of 1000 µs, 300 steps/s would need 3.33 units; the text shows what the
// whole number of units really makes.
void RigTestsPage::updateAxisDelay()
{
    const int unit = m_main.outputConfig().unitMicroseconds;
    const std::int64_t delay = motion::DelayForRate(m_rate->value(), unit);
    m_axisDelay->setText(tr("Tempo ritardo %1 unità di %2 µs: %3 passi/s")
                             .arg(delay)
                             .arg(unit)
                             .arg(whole(m_main.motorPanel().rateOfDelay(delay))));
}

// Like the latency test, this returns when the run is over, and the page may be destroyed
// meanwhile. Unlike it, a finished run can leave a question open, which showAxisState() puts to
// the user.
void RigTestsPage::runAxisTest()
{
    if (g_testRunning)
        return;
    if (motionRunning()) {
        say(m_axisResult, tr("Il motore è in moto: la prova parte a motore fermo."), true);
        return;
    }
    // The fields are copied before the run, so changing them while it goes on affects the next
    // test, not this one.
    motion::AxisTest::Plan plan;
    plan.steps = m_steps->value();
    plan.repeats = m_repeats->value();
    // The rate the panel's whole units give, the one actually run.
    plan.rate = m_main.motorPanel().rateOfDelay(
        motion::DelayForRate(m_rate->value(), m_main.outputConfig().unitMicroseconds));
    plan.acceleration = m_acceleration->value();
    // These copies keep the test and its rig alive to the end of run() even when the page, which
    // holds the other references, is destroyed.
    const std::shared_ptr<motion::AxisTest> axis = m_axis;
    const std::shared_ptr<motion::PanelAxisRig> rig = m_rig;
    const QPointer<RigTestsPage> self(this);
    // What an earlier test wrote to the file would read as this one's result.
    m_written->clear();
    say(m_axisResult, tr("Prova in corso…"));
    // The flags first, so that the buttons' state shows the run.
    g_testRunning = true;
    // Set by hand rather than through setBusy(true), which asks m_axis->running() to choose the
    // Stop button: the run starts further down, so it would enable the latency test's. The answer
    // buttons go off too, as a question left from the last test no longer applies.
    m_latencyStart->setEnabled(false);
    m_axisStart->setEnabled(false);
    m_axisStop->setEnabled(true);
    m_useValues->setEnabled(false);
    m_markYes->setEnabled(false);
    m_markNo->setEnabled(false);
    // The lambda uses the local copies and no member of the page, so it stays valid if the page
    // goes during the run.
    m_main.report().run([&] { axis->run(*rig, plan); });
    // As after the latency test: with the page gone, the flag is all that is left to reset.
    if (!self) {
        g_testRunning = false;
        return;
    }
    // Comes before showAxisState(), which reads g_testRunning to decide whether the values may be
    // written.
    setBusy(false);
    showAxisState();
}

void RigTestsPage::showAxisState()
{
    using S = motion::AxisTest::State;
    const motion::AxisTest &axis = *m_axis;
    const motion::AxisTest::Plan &plan = axis.plan();
    // The question can be answered only in this state; in the others both buttons stay off, so a
    // stray click cannot change a result already settled.
    const bool ask = axis.state() == S::AskUser;
    m_markQuestion->setEnabled(ask);
    m_markYes->setEnabled(ask);
    m_markNo->setEnabled(ask);
    const QString figures =
        tr("%1 passi/s e %2 passi/s²").arg(whole(plan.rate)).arg(whole(plan.acceleration));
    switch (axis.state()) {
    case S::Idle:
        say(m_axisResult, QString());
        break;
    case S::Running:
        say(m_axisResult, tr("Prova in corso…"));
        break;
    case S::AskUser:
        say(m_axisResult, tr("Andate e ritorni fatti a %1: %2. Guardare il segno sull'albero.")
                              .arg(figures)
                              .arg(axis.passesDone()));
        break;
    case S::Passed: {
        // A virtual motor without limits follows whatever it is sent, so a pass says nothing about
        // the rates; the text then adds that.
        const std::optional<motion::LostStepReport> model = m_rig->lostSteps();
        QString text =
            tr("Andate e ritorni a %1 senza passi persi: %2.").arg(figures).arg(axis.passesDone());
        if (model && !model->limited)
            text += QLatin1Char(' ') +
                    tr("Il motore virtuale non ha limiti ([Motore]: frequenza di avvio, "
                       "accelerazione massima): segue ogni passo.");
        say(m_axisResult, text);
        break;
    }
    case S::Lost: {
        const std::optional<motion::LostStepReport> &loss = axis.loss();
        // No report means that no figures of the loss exist, as when the user answered that the
        // mark was missed; the message then names just the plan's rate and acceleration.
        if (!loss) {
            say(m_axisResult, tr("Non tornato al segno: passi persi a %1.").arg(figures), true);
            break;
        }
        // Stays empty for a cause other than the two below, and the sentence is then left out.
        QString why;
        using C = motion::LostStepReport::Cause;
        if (loss->cause == C::PullIn)
            why = tr("La partenza a %1 passi/s supera la frequenza di avvio di %2 passi/s.")
                      .arg(whole(loss->value), whole(loss->limit));
        else if (loss->cause == C::Acceleration)
            why = tr("L'accelerazione di %1 passi/s² supera l'accelerazione massima di %2 "
                     "passi/s².")
                      .arg(whole(loss->value), whole(loss->limit));
        // passesDone() counts the passes completed, so the failed one is the next: after 2 good
        // passes the text names pass 3.
        QString text = tr("Passi persi all'andata e ritorno %1 a %2: %3.")
                           .arg(axis.passesDone() + 1)
                           .arg(figures)
                           .arg(loss->lost);
        if (!why.isEmpty())
            text += QLatin1Char(' ') + why;
        say(m_axisResult, text, true);
        break;
    }
    case S::Stopped:
        say(m_axisResult, tr("Prova fermata. Andate e ritorni finiti: %1.").arg(axis.passesDone()));
        break;
    }
    // Looks at the last good values whatever the state, so after a lost or stopped test the
    // tooltip tells which earlier values the button would write.
    if (const auto &good = axis.lastGood())
        m_useValues->setToolTip(tr("Ultimi valori buoni: %1 passi/s e %2 passi/s²")
                                    .arg(whole(good->rate))
                                    .arg(whole(good->acceleration)));
    m_useValues->setEnabled(!g_testRunning && axis.lastGood().has_value());
}

void RigTestsPage::useTheseValues()
{
    // Copied, so the figures stay the same through the whole write.
    const std::optional<motion::AxisTest::Good> good = m_axis->lastGood();
    if (!good)
        return;
    m_main.report().run([&] {
        const double margin = m_margin->value();
        // Both spellings must stay in the table of rig keys: the entries are dereferenced below
        // for their limits.
        const settings::RigKey *rateKey =
            settings::FindRigKey(settings::MotorSection, "frequenza di avvio");
        const settings::RigKey *accelerationKey =
            settings::FindRigKey(settings::MotorSection, "accelerazione massima");
        // The margin comes off first and the clamp follows, so that what is written lies within
        // the range the key allows.
        const std::int64_t rate =
            std::clamp(motion::LessMargin(good->rate, margin), rateKey->min, rateKey->max);
        char module[4096] = {};
        platform::WinApi &api = m_main.motorPanel().api();
        // A result of 0 means that the call failed and gives an empty path. Otherwise the length
        // is measured within the buffer, so a path that fills it without a terminator is not read
        // past its end.
        const std::string modulePath(module, api.GetModuleFileNameA(0, module, sizeof module) == 0
                                                 ? 0
                                                 : strnlen(module, sizeof module));
        const std::string path = settings::SettingsLocation(modulePath);
        settings::ProfileDocument document;
        const int error = settings::ReadProfileDocument(path, document);
        // A missing file is no obstacle: the keys go into an empty document, which is then saved.
        // With another error the file may hold settings that were not read, and saving would
        // replace them with these few lines, so nothing is written.
        if (error != 0 && error != ENOENT) {
            say(m_written,
                tr("%1 non si legge: %2")
                    .arg(QString::fromStdString(path),
                         QString::fromLocal8Bit(std::strerror(error))),
                true);
            return;
        }
        settings::WriteRigValue(document, *rateKey, std::to_string(rate));
        // Collects the lines as they are written, for the message at the end.
        QStringList written{QStringLiteral("frequenza di avvio = %1").arg(rate)};
        // No acceleration tried means none found: the key keeps what it says.
        if (good->acceleration > 0) {
            const std::int64_t acceleration =
                std::clamp(motion::LessMargin(good->acceleration, margin), accelerationKey->min,
                           accelerationKey->max);
            settings::WriteRigValue(document, *accelerationKey, std::to_string(acceleration));
            written << QStringLiteral("accelerazione massima = %1").arg(acceleration);
        }
        // Left empty when the box is not ticked, which later tells that the panel's field is not
        // to be touched.
        std::string delay;
        if (m_alsoEdit6->isChecked()) {
            // Taken from the rate after margin and clamp, not from the tested one, so the delay
            // belongs to the pull-in rate written beside it.
            delay = std::to_string(
                motion::DelayForRate(double(rate), m_main.outputConfig().unitMicroseconds));
            document.writeString("Ritardo a Vmax", "Tempo", delay);
            written << QStringLiteral("Tempo = %1").arg(QString::fromStdString(delay));
        }
        // Before the panel's field and the message: if saving throws, the field keeps its text and
        // nothing is reported as written.
        settings::SaveProfileDocument(path, document);
        // The panel's own field too, so that the slider and "&Salva ed Esci" agree with the file.
        if (!delay.empty())
            m_main.Edit6.setText(delay);
        say(m_written, tr("Scritto in %1: %2")
                           .arg(QString::fromStdString(path), written.join(QStringLiteral(", "))));
    });
}

// Sets the texts both at construction and after a change of language, so a text set elsewhere once
// and for all would stay in the old language.
void RigTestsPage::retranslate()
{
    // The group box is reached as the title label's parent, here and for the axis test below;
    // wrapping either label in another widget would make the cast give null.
    qobject_cast<QGroupBox *>(m_latencyTitle->parentWidget())->setTitle(tr("Prova latenza"));
    m_latencyTitle->setText(
        tr("Le pause del pannello all'unità della macchina, con la finestra che disegna: quanto "
           "tardi arrivano i risvegli."));
    // The ampersand marks the shortcut letter, which moves the focus to the label's buddy. Both
    // boxes are on screen together, so the letters differ across the two; a new one has to avoid
    // those taken. The accessible names repeat the texts without the mark.
    m_durationLabel->setText(tr("&Durata (s)"));
    m_duration->setAccessibleName(tr("Durata (s)"));
    m_latencyStart->setText(tr("Avvia la prova &latenza"));
    m_latencyStart->setAccessibleName(tr("Avvia la prova latenza"));
    m_latencyStop->setText(tr("&Ferma"));
    m_latencyStop->setAccessibleName(tr("Ferma la prova latenza"));
    m_latencyProgress->setAccessibleName(tr("Avanzamento della prova latenza"));
    m_latencyFigures->setAccessibleName(tr("Ritardo dei risvegli"));
    m_histogram->setAccessibleName(tr("Istogramma dei ritardi"));
    m_safeRates->setAccessibleName(tr("Velocità sicure"));
    m_sliderVerdict->setAccessibleName(tr("Velocità del cursore"));

    qobject_cast<QGroupBox *>(m_axisTitle->parentWidget())->setTitle(tr("Prova asse"));
    m_axisTitle->setText(
        tr("N passi avanti e N indietro, R volte, alla velocità e all'accelerazione date."));
    m_stepsLabel->setText(tr("N° pass&i"));
    m_steps->setAccessibleName(tr("N° passi"));
    m_repeatsLabel->setText(tr("&Ripetizioni"));
    m_repeats->setAccessibleName(tr("Ripetizioni"));
    m_rateLabel->setText(tr("&Velocità (passi/s)"));
    m_rate->setAccessibleName(tr("Velocità (passi/s)"));
    m_accelerationLabel->setText(tr("A&ccelerazione (passi/s²)"));
    m_acceleration->setAccessibleName(tr("Accelerazione (passi/s²)"));
    m_acceleration->setToolTip(tr("0: nessuna rampa, la velocità dal primo passo"));
    m_rateUp->setText(tr("+10%"));
    m_rateUp->setAccessibleName(tr("Velocità +10%"));
    m_rateDown->setText(tr("−10%"));
    m_rateDown->setAccessibleName(tr("Velocità −10%"));
    m_accelerationUp->setText(tr("+10%"));
    m_accelerationUp->setAccessibleName(tr("Accelerazione +10%"));
    m_accelerationDown->setText(tr("−10%"));
    m_accelerationDown->setAccessibleName(tr("Accelerazione −10%"));
    m_axisStart->setText(tr("Avvia la prova ass&e"));
    m_axisStart->setAccessibleName(tr("Avvia la prova asse"));
    m_axisStop->setText(tr("Fer&ma"));
    m_axisStop->setAccessibleName(tr("Ferma la prova asse"));
    m_axisResult->setAccessibleName(tr("Esito della prova asse"));
    m_markQuestion->setText(tr("Tornato al segno?"));
    m_markYes->setText(tr("&Sì"));
    m_markYes->setAccessibleName(tr("Tornato al segno: sì"));
    m_markNo->setText(tr("&No"));
    m_markNo->setAccessibleName(tr("Tornato al segno: no"));
    m_marginLabel->setText(tr("Mar&gine (%)"));
    m_margin->setAccessibleName(tr("Margine (%)"));
    m_alsoEdit6->setText(tr("Anche il &Tempo di ritardo a Vmax"));
    m_alsoEdit6->setAccessibleName(tr("Anche il Tempo di ritardo a Vmax"));
    m_useValues->setText(tr("Usa &questi valori"));
    m_useValues->setAccessibleName(tr("Usa questi valori"));
    m_useValues->setToolTip(
        tr("Scrive in [Motore] la frequenza di avvio e l'accelerazione massima, meno il margine"));
    m_written->setAccessibleName(tr("Valori scritti"));
    // These texts carry figures, so they are built again from the present values instead of being
    // set here.
    updateAxisDelay();
    showLatencyResults();
}

void RigTestsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void RigTestsPage::hideEvent(QHideEvent *event)
{
    // A test stops with its window, not when another tab is chosen: the window's own hiding comes
    // first, so look once it is done.
    QTimer::singleShot(0, this, [this] {
        // After a change of tab the window is still visible and the test goes on. The timer is
        // bound to the page, so this does not run if the page is destroyed first.
        if (window()->isVisible())
            return;
        if (m_latency)
            m_latency->stop();
        m_axis->stop(*m_rig);
    });
    QWidget::hideEvent(event);
}

// Holds back what could start the panel's own motion during a test. Returning true ends the
// event's delivery, so the control does not see it; the rest goes on to the base class.
bool RigTestsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (!g_testRunning)
        return QWidget::eventFilter(watched, event);
    bool refuse = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
        // Mouse events and shortcuts are refused on the watched controls but not on the main
        // window itself, which stays usable.
        refuse = watched != &m_main;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // On the main window just Return and Enter are held back, so Esc and the other keys still
        // arrive; on a control also Space and Select, which press a focused button.
        refuse = watched == &m_main ? key == Qt::Key_Return || key == Qt::Key_Enter
                                    : key == Qt::Key_Space || key == Qt::Key_Return ||
                                          key == Qt::Key_Enter || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    // One click brings a press and a release, and both are refused; the mark keeps the message to
    // the first of them until the test ends.
    if (refuse && !m_refusedMotion) {
        m_refusedMotion = true;
        // The message goes to the label of the test that is running, where the user is looking at
        // its progress.
        say(m_axis->running() ? m_axisResult : m_latencyNote,
            tr("Una prova è in corso: il motore parte quando è finita."), true);
    }
    return refuse || QWidget::eventFilter(watched, event);
}
