// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/VirtualMotorWindow.h"

#include "platform/FileIO.h"
#include "platform/PauseGrid.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/driver/VcdEncoder.h"
#include "ui/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"
#include "ui/motorview/DataLamps.h"
#include "ui/motorview/LineLooks.h"
#include "ui/motorview/MotorPicture.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/TimingDiagram.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::uint64_t JumpShownFor = 3'000'000; // µs

// In the numbers of the language installed, whose locale is the default.
QString decimal(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// The count of writes not drawn, as the plural forms take it.
int missedCount(std::uint64_t missed)
{
    return int(std::min<std::uint64_t>(missed, std::numeric_limits<int>::max()));
}

QLabel *wrappingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

VirtualMotorWindow::VirtualMotorWindow(const platform::LinuxHost &host, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_host(host)
    , m_stepDir(m_config)
    , m_lamps(new DataLamps(this))
    , m_picture(new MotorPicture(this))
    , m_figures(new TextLines(8, tr("Periodo di fase: 000,00 ms"), this))
    , m_warning(wrappingLabel(this))
    , m_note(wrappingLabel(this))
    , m_diagram(new TimingDiagram(this))
    , m_export(new QPushButton(tr("Esporta VCD..."), this))
    , m_ownReport(std::make_unique<ErrorReport>())
    , m_report(m_ownReport.get())
{
    setObjectName(QStringLiteral("MotoreVirtuale"));
    setWindowTitle(tr("Motore virtuale"));
    setWindowIcon(QIcon(QStringLiteral(":/moradel.png")));
    setFont(fonts::sans(11));
    resize(DesignedWidth, DesignedHeight);

    m_figures->setObjectName(QStringLiteral("figures"));
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setStyleSheet(QStringLiteral("color: #8a5a00;"));
    m_export->setObjectName(QStringLiteral("esportaVcd"));
    m_export->setToolTip(tr("Salva in un file VCD (PulseView, GTKWave) le scritture degli "
                            "ultimi secondi"));
    m_legend = wrappingLabel(this);
    m_legend->setObjectName(QStringLiteral("legend"));
    m_legend->setText(legendText());
    m_legend->setStyleSheet(QStringLiteral("color: #555555;"));
    auto *diagramTitle = new QLabel(tr("Linee D0-D7 negli ultimi 4 secondi"), this);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setVerticalSpacing(4);
    layout->addWidget(m_lamps, 0, 0, 1, 2);
    layout->addWidget(m_picture, 1, 0);
    layout->addWidget(m_figures, 1, 1, Qt::AlignTop);
    layout->addWidget(m_legend, 2, 0, 1, 2);
    layout->addWidget(m_warning, 3, 0, 1, 2);
    layout->addWidget(m_note, 4, 0, 1, 2);
    layout->addWidget(diagramTitle, 5, 0, 1, 2);
    layout->addWidget(m_diagram, 6, 0, 1, 2);
    layout->addWidget(m_export, 7, 0, 1, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);

    connect(m_export, &QPushButton::clicked, this, [this] {
        ErrorReport *report = m_report ? m_report.data() : m_ownReport.get();
        report->run([this] { exportVcd(); });
    });
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(textsDue()); });
    m_timer.start(HiddenInterval);
    QtMessagePump::setPauseWatcher([this] { pauseBegins(); });
    poll();
}

VirtualMotorWindow::~VirtualMotorWindow()
{
    QtMessagePump::setPauseWatcher(nullptr);
}

void VirtualMotorWindow::pauseBegins()
{
    if (!isVisible() ||
        platform::monotonicNs() - m_lastLookNs < std::int64_t(FrameInterval) * 1'000'000)
        return;
    m_inPause = true;
    poll(textsDue());
    m_inPause = false;
}

std::unique_ptr<VirtualMotorWindow>
VirtualMotorWindow::openAtStartUp(platform::LinuxHost &host, TMain &main,
                                  const platform::OutputConfig &config)
{
    if (!host.virtualPortState())
        return nullptr;
    host.keepWriteHistory(true);
    auto window = std::make_unique<VirtualMotorWindow>(host);
    window->setOutputConfig(config);
    window->setReport(main.report());
    window->m_main = &main;
    window->fitFigures();
    // The main window keeps the keyboard: Enter and Esc are its keys.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    VirtualMotorWindow *shown = window.get();
    connect(&main, &TMain::statusBarDoubleClicked, shown,
            [shown, &main] { shown->showBeside(main); });
    window->showBeside(main);
    return window;
}

void VirtualMotorWindow::setOutputConfig(const platform::OutputConfig &config)
{
    if (config == m_config)
        return;
    m_config = config;
    recount();
    const motorview::LineLooks looks = motorview::lineLooks(config);
    m_lamps->setLineLooks(looks);
    m_diagram->setLineLooks(looks);
    m_picture->setDriver(config.mode == platform::OutputMode::StepDir);
    m_legend->setText(legendText());
    m_figures->setWidest(widestFigure());
    poll();
}

bool VirtualMotorWindow::ramped() const
{
    return m_main && m_main->motorConfig().ramped();
}

void VirtualMotorWindow::fitFigures()
{
    m_ramped = ramped();
    // A line more for each of the lost steps and the target, only then: without them the figures
    // look as ever.
    m_figures->setLines(8 + (m_lostSteps.limited() ? 1 : 0) + (m_ramped ? 1 : 0));
    m_figures->setWidest(widestFigure());
}

void VirtualMotorWindow::addTarget(QString &figures, bool halves) const
{
    if (!m_ramped)
        return;
    const double target = m_main ? m_main->motorPanel().targetRate() : 0.0;
    const QString line = halves ? tr("Obiettivo: %1 mezzi passi/s").arg(decimal(target, 0))
                                : tr("Obiettivo: %1 passi/s").arg(decimal(target, 0));
    // Right after the speed's turns a minute, the fourth line.
    qsizetype at = -1;
    for (int ends = 0; ends < 4; ++ends)
        at = figures.indexOf(u'\n', at + 1);
    figures.insert(at < 0 ? figures.size() : at, u'\n' + line);
}

void VirtualMotorWindow::recount()
{
    m_model = motion::StepperModel();
    m_stepDir = motorview::StepDirMotor(m_config);
    m_lostSteps.restart();
    m_lostHalfSteps = 0;
    // The counts start again from what the port still holds.
    m_seen = 0;
    m_missed = 0;
}

void VirtualMotorWindow::setMotorLimits(std::optional<double> pullInStepsPerSecond,
                                        std::optional<double> maxAccelerationStepsPerSecond2)
{
    motorview::LostSteps limits;
    limits.setLimits(pullInStepsPerSecond, maxAccelerationStepsPerSecond2);
    if (limits.pullIn() == m_lostSteps.pullIn() &&
        limits.maxAcceleration() == m_lostSteps.maxAcceleration())
        return;
    m_lostSteps.setLimits(pullInStepsPerSecond, maxAccelerationStepsPerSecond2);
    recount();
    fitFigures();
    m_note->clear();
    poll();
}

QString VirtualMotorWindow::lostReasonText() const
{
    const motorview::LostSteps::Reason &reason = m_lostSteps.reason();
    const bool halves = m_config.mode == platform::OutputMode::HalfSteps;
    const QString value = QString::number(std::llround(reason.value));
    const QString limit = QString::number(std::llround(reason.limit));
    switch (reason.cause) {
    case motorview::LostSteps::Cause::PullIn:
        return halves ? tr("partenza a %1 mezzi passi/s: oltre la frequenza di avvio di %2")
                            .arg(value, limit)
                      : tr("partenza a %1 passi/s: oltre la frequenza di avvio di %2")
                            .arg(value, limit);
    case motorview::LostSteps::Cause::Acceleration:
        return halves ? tr("accelerazione di %1 mezzi passi/s²: oltre l'accelerazione massima "
                           "di %2")
                            .arg(value, limit)
                      : tr("accelerazione di %1 passi/s²: oltre l'accelerazione massima di %2")
                            .arg(value, limit);
    case motorview::LostSteps::Cause::None:
        break;
    }
    return {};
}

void VirtualMotorWindow::showNote(const QString &note)
{
    const QString reason = lostReasonText();
    const QString text = reason.isEmpty() || note.isEmpty() ? reason + note : reason + u'\n' + note;
    if (m_note->text() != text)
        m_note->setText(text);
}

QString VirtualMotorWindow::legendText() const
{
    if (m_config.mode == platform::OutputMode::StepDir)
        return tr("Driver verde: abilitato. Segno giallo: l'albero (%1 passi al giro, uno per "
                  "fronte di salita di STEP; DIR alto = avanti = orario).")
            .arg(stepsPerTurn());
    return tr("Bobine colorate: percorse da corrente. Freccia bianca: il campo. "
              "Segno giallo: l'albero (%1 passi al giro, orario = avanti).")
        .arg(stepsPerTurn());
}

QString VirtualMotorWindow::widestFigure() const
{
    QStringList lines = {tr("Periodo di fase: 000,00 ms")};
    const bool halves = m_config.mode == platform::OutputMode::HalfSteps;
    if (halves)
        lines << tr("Velocità: 0000 mezzi passi/s");
    if (m_ramped)
        lines << (halves ? tr("Obiettivo: 0000 mezzi passi/s") : tr("Obiettivo: 0000 passi/s"));
    const QFontMetrics metrics = m_figures->fontMetrics();
    return *std::max_element(lines.cbegin(), lines.cend(), [&](const QString &a, const QString &b) {
        return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
    });
}

int VirtualMotorWindow::stepsPerTurn() const
{
    return m_config.stepsPerTurn > 0 ? m_config.stepsPerTurn : motion::StepperModel::StepsPerTurn;
}

double VirtualMotorWindow::shaftDegrees() const
{
    const std::int64_t turn = 2 * std::int64_t(stepsPerTurn());
    const std::int64_t rotor = m_model.position() - m_lostHalfSteps;
    const std::int64_t inTurn = ((rotor % turn) + turn) % turn;
    return double(inTurn) * 360.0 / double(turn);
}

double VirtualMotorWindow::driverDegrees() const
{
    if (m_lostSteps.behind() == 0)
        return m_stepDir.angleDegrees();
    const std::int64_t turn = stepsPerTurn();
    const std::int64_t rotor = m_stepDir.position() - m_lostSteps.behind();
    const std::int64_t inTurn = ((rotor % turn) + turn) % turn;
    return double(inTurn) * 360.0 / double(turn);
}

void VirtualMotorWindow::apply(std::uint8_t value, std::uint64_t microseconds)
{
    // A step the field (or the driver) takes goes to the lost steps' model; the port at rest (the
    // coils off, the driver disabled: "Azzera porta") clears the reason shown.
    if (m_config.mode == platform::OutputMode::StepDir) {
        const std::uint64_t steps = m_stepDir.steps();
        const bool enabled = m_stepDir.enabled();
        m_stepDir.apply(value, microseconds);
        if (m_stepDir.steps() != steps)
            m_lostSteps.step(microseconds, m_stepDir.lastDirection());
        if (enabled && !m_stepDir.enabled())
            m_lostSteps.clearReason();
        return;
    }
    const std::int64_t before = m_model.position();
    const bool energised = m_model.energised();
    const motion::StepperModel::Move move = m_model.apply(value, microseconds);
    if ((move == motion::StepperModel::Move::Forward ||
         move == motion::StepperModel::Move::Backward) &&
        !m_lostSteps.step(microseconds, move == motion::StepperModel::Move::Forward ? 1 : -1))
        m_lostHalfSteps += m_model.position() - before;
    if (energised && !m_model.energised())
        m_lostSteps.clearReason();
}

QRect VirtualMotorWindow::placeBeside(const QRect &main, const QSize &size, const QRect &area)
{
    const int roomLeft = main.left() - area.left() - Gap;
    const int roomRight = area.right() - main.right() - Gap;
    const int width = size.width();
    bool right = roomRight >= roomLeft;
    if (roomRight >= width && roomLeft < width)
        right = true;
    else if (roomLeft >= width && roomRight < width)
        right = false;
    // Where it fits on neither side, it goes partly off the screen rather than over the main
    // window.
    const int height = std::min(size.height(), area.height());
    const int x = right ? main.right() + 1 + Gap : main.left() - Gap - width;
    const int y = std::clamp(main.top(), area.top(), area.bottom() + 1 - height);
    return {x, y, width, height};
}

void VirtualMotorWindow::showBeside(const QWidget &main)
{
    const QScreen *screen = main.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Until it is shown, this window's frame is taken to be as wide as the main window's.
    const QSize frameMargins = main.frameGeometry().size() - main.geometry().size();
    const QSize client = isVisible() ? size() : QSize(DesignedWidth, DesignedHeight);
    const QRect frame = placeBeside(main.frameGeometry(), client + frameMargins, area);
    resize(frame.size() - frameMargins);
    move(frame.topLeft());
    show();
    raise();
}

void VirtualMotorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.setInterval(FrameInterval);
    poll();
}

void VirtualMotorWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.setInterval(HiddenInterval);
}

void VirtualMotorWindow::poll(bool withTexts)
{
    const auto state = m_host.virtualPortState();
    if (!state) {
        m_note->setText(tr("Il driver della porta virtuale non è in funzione."));
        return;
    }
    const backends::WriteHistory *history = state->history;
    if (history) {
        // A restarted driver starts a new history.
        if (history->count() < m_seen)
            m_seen = 0;
        const std::uint64_t from = std::max(m_seen, history->first());
        m_missed += from - m_seen;
        for (std::uint64_t number = from; number < history->count(); ++number)
            apply(history->at(number).data, history->at(number).microseconds);
        m_seen = history->count();
    } else {
        apply(state->registers[0], state->now);
    }
    if (!isVisible())
        return;
    // A frame that would not end before the running pause's deadline waits for the next pause:
    // the write after this one must not wait for it.
    const std::int64_t deadline = QtMessagePump::currentDeadline();
    if (deadline != 0 && deadline - platform::monotonicNs() < frameBudgetNs()) {
        setPollInterval(FrameInterval);
        return;
    }
    m_lamps->setValue(state->base, state->registers[0]);
    if (m_picture->driver())
        m_picture->setDriverState(m_stepDir.enabled(), driverDegrees());
    else
        m_picture->setState(m_model.coils(), m_model.field(), shaftDegrees());
    const bool moving = m_diagram->setWrites(history, state->now, state->registers[0]);
    m_lastLookNs = platform::monotonicNs();
    if (withTexts || !moving) {
        showState(state->now);
        m_lastTextsNs = m_lastLookNs;
    }
    // Nothing moving: no frames, and a slower look at the port until a write shows. While pauses
    // come at least that often, their beginnings set the pace, and the timer only fills in.
    if (!moving) {
        setPollInterval(StillInterval);
    } else if (m_inPause) {
        setPollInterval(PausedInterval);
        m_timer.start();
    } else {
        setPollInterval(FrameInterval);
    }
}

void VirtualMotorWindow::setPollInterval(int ms)
{
    // setInterval restarts the countdown even for the same value.
    if (m_timer.interval() != ms)
        m_timer.setInterval(ms);
}

bool VirtualMotorWindow::textsDue() const
{
    return platform::monotonicNs() - m_lastTextsNs >= std::int64_t(TextInterval) * 1'000'000;
}

std::int64_t VirtualMotorWindow::frameBudgetNs() const
{
    return m_frameCostNs + m_frameCostNs / 2 + 100'000;
}

bool VirtualMotorWindow::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return QWidget::event(event);
    // The processor time of the frame: a preemption meanwhile is no cost of its own.
    const auto threadNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    const std::int64_t start = threadNs();
    const bool handled = QWidget::event(event);
    const std::int64_t cost = threadNs() - start;
    m_frameNs += cost;
    ++m_frames;
    // A running estimate, which a first frame after showing (fonts, caches) does not dominate.
    m_frameCostNs += (std::min<std::int64_t>(cost, 2'000'000) - m_frameCostNs) / 8;
    return handled;
}

void VirtualMotorWindow::showState(std::uint64_t now)
{
    // Asked at each renewal, as the rates are: the line follows the main window's rig.
    if (ramped() != m_ramped)
        fitFigures();
    if (m_config.mode == platform::OutputMode::StepDir)
        showDriverState(now);
    else
        showCoilsState(now);
}

namespace {

QString directionText(bool standing, int direction)
{
    if (!standing && direction > 0)
        return VirtualMotorWindow::tr("avanti (orario)");
    if (!standing && direction < 0)
        return VirtualMotorWindow::tr("indietro (antiorario)");
    return VirtualMotorWindow::tr("fermo");
}

QString periodText(std::uint64_t microseconds)
{
    return microseconds ? decimal(double(microseconds) / 1000.0, 2) + QStringLiteral(" ms")
                        : QStringLiteral("-");
}

} // namespace

void VirtualMotorWindow::showCoilsState(std::uint64_t now)
{
    const motion::StepperModel &motor = m_model;
    const bool standing = motor.standing(now);
    const QString direction = directionText(standing, motor.lastDirection());
    const double rate = motor.stepRate(now);
    const bool halves = m_config.mode == platform::OutputMode::HalfSteps;
    const QString format =
        halves ? tr("Mezzi passi: %1\nVerso: %2\nVelocità: %3 mezzi passi/s\n       (%4 giri/min)\n"
                    "Periodo di fase: %5\nAlbero: %6°\nSalti di 180°: %7")
               : tr("Passi: %1\nVerso: %2\nVelocità: %3 passi/s\n       (%4 giri/min)\n"
                    "Periodo di fase: %5\nAlbero: %6°\nSalti di 180°: %7");
    const std::uint64_t halfSteps = motor.halfStepsMoved();
    QString figures = format
                          .arg(halves ? decimal(double(halfSteps), 0)
                                      : decimal(double(halfSteps) / 2.0, halfSteps % 2 ? 1 : 0))
                          .arg(direction)
                          .arg(decimal(halves ? 2.0 * rate : rate, 0))
                          .arg(decimal(rate * 60.0 / stepsPerTurn(), 1))
                          .arg(periodText(motor.lastPhasePeriod()))
                          .arg(decimal(shaftDegrees(), 1))
                          .arg(motor.jumps());
    addTarget(figures, halves);
    if (m_lostSteps.limited())
        figures += halves ? tr("\nMezzi passi persi: %1").arg(m_lostSteps.lost())
                          : tr("\nPassi persi: %1").arg(m_lostSteps.lost());
    if (m_missed > 0)
        figures += tr("\nNon disegnate: %n scritture", nullptr, missedCount(m_missed));
    m_figures->setText(figures);

    QString warning;
    if (motor.jumps() > 0 && now - std::min(now, motor.lastJumpTime()) < JumpShownFor)
        warning = tr("Salto di 180°: il campo ha fatto mezzo giro in una volta e il rotore può "
                     "andare da una parte o dall'altra. Controllare l'ordine delle fasi.");
    if (m_warning->text() != warning)
        m_warning->setText(warning);

    QString note;
    if (motor.energised() && standing && motor.field() < 0)
        note = tr("Bobine opposte alimentate insieme: il campo si annulla, ma un motore vero "
                  "assorbe corrente e si scalda.");
    else if (motor.energised() && standing)
        note = tr("Motore fermo con le bobine alimentate: un motore vero assorbe corrente e si "
                  "scalda. Dopo STOP la porta tiene l'ultimo valore; \"Azzera porta\" spegne "
                  "le bobine.");
    else if (!motor.energised() && standing)
        note = tr("Nessuna bobina alimentata: il rotore è libero.");
    showNote(note);
}

void VirtualMotorWindow::showDriverState(std::uint64_t now)
{
    const motorview::StepDirMotor &motor = m_stepDir;
    const bool standing = motor.standing(now);
    const double rate = motor.stepRate(now);
    QString figures = tr("Passi: %1\nVerso: %2\nVelocità: %3 passi/s\n       (%4 giri/min)\n"
                         "Periodo di fase: %5\nAlbero: %6°\nFronti in anticipo: %7")
                          .arg(decimal(double(motor.steps()), 0))
                          .arg(directionText(standing, motor.lastDirection()))
                          .arg(decimal(rate, 0))
                          .arg(decimal(rate * 60.0 / stepsPerTurn(), 1))
                          .arg(periodText(motor.lastStepPeriod()))
                          .arg(decimal(driverDegrees(), 1))
                          .arg(motor.earlyEdges());
    addTarget(figures, false);
    if (m_lostSteps.limited())
        figures += tr("\nPassi persi: %1").arg(m_lostSteps.lost());
    if (m_missed > 0)
        figures += tr("\nNon disegnate: %n scritture", nullptr, missedCount(m_missed));
    m_figures->setText(figures);

    QString warning;
    if (motor.earlyEdges() > 0 && now - std::min(now, motor.lastEarlyEdgeTime()) < JumpShownFor)
        warning = tr("Fronte in anticipo: STEP o DIR è cambiato prima dei tempi minimi del "
                     "driver, o STEP è salito a driver disabilitato. Un driver vero può perdere "
                     "il passo o farlo nel verso sbagliato.");
    if (m_warning->text() != warning)
        m_warning->setText(warning);

    QString note;
    const bool enableLine = m_config.lines.enable != platform::NoLine;
    if (motor.enabled() && standing && enableLine)
        note = tr("Motore fermo con il driver abilitato: un motore vero assorbe corrente e si "
                  "scalda. \"Azzera porta\" disabilita il driver (EN).");
    else if (motor.enabled() && standing)
        note = tr("Motore fermo con il driver abilitato (senza linea EN, sempre): un motore "
                  "vero assorbe corrente e si scalda.");
    else if (!motor.enabled() && standing)
        note = tr("Driver disabilitato (EN): il rotore è libero.");
    showNote(note);
}

void VirtualMotorWindow::setReport(ErrorReport &report)
{
    m_report = &report;
}

void VirtualMotorWindow::setExportSeams(ExportDialogRunner runner, ExportWriter writer)
{
    m_exportRunner = std::move(runner);
    m_exportWriter = std::move(writer);
}

void VirtualMotorWindow::exportVcd()
{
    QFileDialog dialog(this, tr("Esporta VCD"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = {
        tr("Value Change Dump, linee D0-D7 (*.vcd)"),
        tr("Value Change Dump, linee D0-D7 e bus a 8 bit per GTKWave (*.vcd)")};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("vcd"));
    dialog.selectFile(QStringLiteral("moradel.vcd"));
    const bool chosen =
        m_exportRunner ? m_exportRunner(dialog) : dialog.exec() == QDialog::Accepted;
    if (!chosen || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const bool withVector = dialog.selectedNameFilter() == filters[1];

    const auto state = m_host.virtualPortState();
    if (!state || !state->history)
        throw std::runtime_error(
            tr("La porta virtuale non è in funzione: nulla da esportare.").toStdString());
    const std::string text = backends::dumpHistory(*state->history, state->base, state->now,
                                                   withVector, platform::LineNames(m_config));
    const int failure = m_exportWriter ? m_exportWriter(path.toStdString(), text)
                                       : platform::WriteFileSafely(path.toStdString(), text);
    if (failure != 0)
        throw std::runtime_error(
            tr("Impossibile salvare %1: %2")
                .arg(path, QString::fromStdString(platform::FileErrorText(failure)))
                .toStdString());
}
