// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/VirtualMotorWindow.h"

#include "motion/MotorPanel.h"
#include "platform/FileIO.h"
#include "platform/PauseGrid.h"
#include "platform/linux/HostPortView.h"
#include "ui/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/motorview/DataLamps.h"
#include "ui/motorview/LineLooks.h"
#include "ui/motorview/MotorPicture.h"
#include "ui/motorview/SwitchesPanel.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/TimingDiagram.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

using Motor = motormodel::VirtualMotor;

// In the numbers of the language installed, whose locale is the default.
QString decimal(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// A count, with the digits grouped as every other count of the window.
QString count(std::uint64_t value)
{
    // Passing through double is exact up to 2^53; a count above that would show rounded.
    return decimal(double(value), 0);
}

// `value` beside the limit it broke, with as few decimals as show it beyond: a start at 500.25
// steps/s over a pull-in rate of 500 is not "500 over 500".
QString beyond(double value, double limit)
{
    // Each try is read back from its own text, so it is the rounded number shown, not `value`,
    // that has to exceed the limit. For 500.25 over 500, no decimals give 500, which is not above,
    // and one decimal gives a number that is. The search ends at three decimals even if the text
    // still equals the limit, as for 500.0001.
    int decimals = 0;
    while (decimals < 3 && QLocale().toDouble(decimal(value, decimals)) <= limit)
        ++decimals;
    return decimal(value, decimals);
}

// The count of writes not drawn, as the plural forms take it.
int missedCount(std::uint64_t missed)
{
    // Clamped before the cast: a count above the int range would otherwise come out as another
    // number, possibly negative.
    return int(std::min<std::uint64_t>(missed, std::numeric_limits<int>::max()));
}

QLabel *wrappingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text, so that a "<" or "&" in a message is shown as it is and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The child widgets are made first, then laid out, and the timer and a first poll come last, since
// poll() writes to them. The window is still hidden then, so that poll only lets the motor model
// catch up with the port; drawing begins with showEvent().
VirtualMotorWindow::VirtualMotorWindow(platform::PortView &port, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_port(port)
    , m_lamps(new DataLamps(this))
    , m_picture(new MotorPicture(this))
    , m_figures(new TextLines(8, tr("Periodo di fase: 000,00 ms"), this))
    , m_warning(wrappingLabel(this))
    , m_note(wrappingLabel(this))
    , m_diagram(new TimingDiagram(this))
    , m_export(new QPushButton(tr("Esporta VCD..."), this))
    , m_resetAction(new QAction(tr("Azzera i conteggi"), this))
    , m_ownReport(std::make_unique<ErrorReport>())
    , m_report(m_ownReport.get())
    , m_pauseWatch([this] { pauseBegins(); })
{
    setObjectName(QStringLiteral("MotoreVirtuale"));
    setWindowTitle(tr("Motore virtuale"));
    setWindowIcon(QIcon(QStringLiteral(":/moradel.png")));
    setFont(fonts::sans(11));
    resize(DesignedWidth, DesignedHeight);

    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setAccessibleName(tr("Conteggi del motore"));
    m_figures->setToolTip(tr("Doppio clic o Ctrl+R: azzera i conteggi (passi, passi persi e "
                             "il loro motivo, salti o fronti in anticipo)"));
    // From the keyboard: the figures take the focus, and their menu key opens the action.
    m_figures->setFocusPolicy(Qt::TabFocus);
    m_figures->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Double clicks on the figures arrive in this window's eventFilter().
    m_figures->installEventFilter(this);
    m_resetAction->setObjectName(QStringLiteral("azzeraConteggi"));
    m_resetAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_resetAction->setShortcutContext(Qt::WindowShortcut);
    // ActionsContextMenu builds the figures' menu from the actions added to them, so the action
    // has to be added here as well as to the window.
    m_figures->addAction(m_resetAction);
    addAction(m_resetAction);
    connect(m_resetAction, &QAction::triggered, this, [this] { resetCounts(); });
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setStyleSheet(QStringLiteral("color: #8a5a00;"));
    m_export->setObjectName(QStringLiteral("esportaVcd"));
    m_export->setToolTip(tr("Salva in un file VCD (PulseView, GTKWave) le scritture degli "
                            "ultimi secondi"));
    m_legend = wrappingLabel(this);
    m_legend->setObjectName(QStringLiteral("legend"));
    // The legend depends on the output mode and on the motor's steps per turn, so
    // setOutputConfig() writes it again.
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
    // Spare width goes to the figures' column and spare height to the diagram's row. Row 8 is left
    // free for addSwitches().
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);

    connect(m_export, &QPushButton::clicked, this, [this] {
        // Chosen at each click and not at connection: setReport() may come later, and the window's
        // own report steps in when m_report holds none. exportVcd() tells of failures by throwing,
        // so it runs through the report rather than straight from the slot.
        ErrorReport *report = m_report ? m_report.data() : m_ownReport.get();
        report->run([this] { exportVcd(); });
    });
    // The timer polls far more often than the texts need renewing; textsDue() holds them to their
    // own, slower pace.
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(textsDue()); });
    m_timer.start(HiddenInterval);
    poll();
}

// The port is handed on by reference while the parameter still owns it, and ownership moves to the
// member only once the other constructor is done. The move changes the owner, not the port's
// address, so m_port stays valid.
VirtualMotorWindow::VirtualMotorWindow(std::unique_ptr<platform::PortView> ownPort, QWidget *parent)
    : VirtualMotorWindow(*ownPort, parent)
{
    m_ownPort = std::move(ownPort);
}

VirtualMotorWindow::VirtualMotorWindow(platform::LinuxHost &host, QWidget *parent)
    : VirtualMotorWindow(std::make_unique<platform::HostPortView>(host), parent)
{}

VirtualMotorWindow::~VirtualMotorWindow() = default;

// Run by m_pauseWatch when a pause between writes begins, so that a frame is drawn where it delays
// no write. Only a whole frame sets m_lastLookNs: a pause less than FrameInterval after one is let
// go, while one after a renewal of the figures alone can still bring a whole frame.
void VirtualMotorWindow::pauseBegins()
{
    if (!isVisible() ||
        platform::monotonicNs() - m_lastLookNs < std::int64_t(FrameInterval) * 1'000'000)
        return;
    // Tells poll() to let the pauses set the pace; it holds for this call only.
    m_inPause = true;
    poll(textsDue());
    m_inPause = false;
}

// Returns null when the port's driver is not running; otherwise the caller owns the window. For
// the virtual port it is already on screen, for a real rig it is still hidden.
std::unique_ptr<VirtualMotorWindow> VirtualMotorWindow::openAtStartUp(platform::PortView &port,
                                                                      QWidget &main,
                                                                      ErrorReport &report,
                                                                      TargetRate target)
{
    port.look();
    if (!port.running())
        return nullptr;
    // A real rig's window waits, keeping nothing, until it is asked for.
    const bool virtualPort = port.rig().empty();
    // Ahead of the window, whose constructor already polls the port.
    if (virtualPort)
        port.keepWrites();
    auto window = std::make_unique<VirtualMotorWindow>(port);
    // Before showing, so that the first frame already has the right mode, labels and legend.
    window->setOutputConfig(port.outputConfig());
    window->setReport(report);
    window->setTargetRate(std::move(target));
    // The main window keeps the keyboard: Enter and Esc are its keys.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // For a rig, showBeside() is left to a later call, which then also starts the keeping of
    // writes.
    if (virtualPort)
        window->showBeside(main);
    return window;
}

// Does nothing when no input is configured or when a panel is already there, so calling it twice
// adds no second panel. `emergency` is moved from only when the panel is made.
void VirtualMotorWindow::addSwitches(motion::MotorPanel &panel, ErrorReport &report,
                                     std::function<void(bool pressed)> emergency)
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid || findChild<SwitchesPanel *>() || !panel.inputs().config().any())
        return;
    grid->addWidget(new SwitchesPanel(panel, report, std::move(emergency), this), 8, 0, 1, 2);
}

// An empty function is allowed and means no target: fitFigures() and showState() both test it
// before calling.
void VirtualMotorWindow::setTargetRate(TargetRate target)
{
    m_target = std::move(target);
    fitFigures();
}

void VirtualMotorWindow::setOutputConfig(const platform::OutputConfig &config)
{
    if (config == m_config)
        return;
    // The configuration and the motor model come first: the legend, the widest figure and the poll
    // below all read from them.
    m_config = config;
    m_motor.setOutputConfig(config);
    const motorview::LineLooks looks = motorview::lineLooks(config);
    m_lamps->setLineLooks(looks);
    m_diagram->setLineLooks(looks);
    m_picture->setDriver(config.mode == platform::OutputMode::StepDir);
    m_legend->setText(legendText());
    m_figures->setWidest(widestFigure());
    poll();
}

// Sets the room for the figures. Seven lines come from the format in showState() and the eighth is
// for the writes not drawn; lost steps and a target add one each, so the most is ten. m_ramped
// records whether the target has its line, and showState() calls here again when that changes.
void VirtualMotorWindow::fitFigures()
{
    m_ramped = m_target && m_target().has_value();
    // A line more for each of the lost steps and the target, only then: without them the figures
    // look as ever.
    m_figures->setLines(8 + (m_motor.lostSteps().limited() ? 1 : 0) + (m_ramped ? 1 : 0));
    m_figures->setWidest(widestFigure());
}

void VirtualMotorWindow::setMotorLimits(std::optional<double> pullInStepsPerSecond,
                                        std::optional<double> maxAccelerationStepsPerSecond2)
{
    if (!m_motor.setLimits(pullInStepsPerSecond, maxAccelerationStepsPerSecond2))
        return;
    // Only after setLimits(), because the limits decide whether the lost steps have a line.
    fitFigures();
    // The note may still give a reason found under the old limits, and while the window is hidden
    // poll() would not replace it.
    m_note->clear();
    poll();
}

// While hidden only the counts are cleared: the poll in showEvent() brings the texts up to date on
// the next opening.
void VirtualMotorWindow::resetCounts()
{
    m_motor.resetCounts();
    if (isVisible())
        showState(m_port.now());
}

bool VirtualMotorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_figures && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        resetCounts();
        // Consumed here, so the figures do not handle the double click as well. Other buttons and
        // events go on as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the broken limit in words, or an empty text when no step was lost for a known cause;
// showNote() then leaves the line out. The value gets as many decimals as beyond() needs, the
// limit none.
QString VirtualMotorWindow::lostReasonText(const motormodel::LostSteps::Reason &reason) const
{
    const bool halves = m_motor.halves();
    const QString value = beyond(reason.value, reason.limit);
    const QString limit = decimal(reason.limit, 0);
    switch (reason.cause) {
    case motormodel::LostSteps::Cause::PullIn:
        return halves ? tr("partenza a %1 mezzi passi/s: oltre la frequenza di avvio di %2")
                            .arg(value, limit)
                      : tr("partenza a %1 passi/s: oltre la frequenza di avvio di %2")
                            .arg(value, limit);
    case motormodel::LostSteps::Cause::Acceleration:
        return halves ? tr("accelerazione di %1 mezzi passi/s²: oltre l'accelerazione massima "
                           "di %2")
                            .arg(value, limit)
                      : tr("accelerazione di %1 passi/s²: oltre l'accelerazione massima di %2")
                            .arg(value, limit);
    case motormodel::LostSteps::Cause::None:
        break;
    }
    return {};
}

void VirtualMotorWindow::showNote(const QString &reason, const QString &note)
{
    // The reason goes above the note with a line break between them only when both are there. With
    // one of them empty, joining them gives just the other, and with both empty it clears the
    // label.
    const QString text = reason.isEmpty() || note.isEmpty() ? reason + note : reason + u'\n' + note;
    if (m_note->text() != text)
        m_note->setText(text);
}

QString VirtualMotorWindow::legendText() const
{
    if (m_config.mode == platform::OutputMode::StepDir)
        return tr("Driver verde: abilitato. Segno giallo: l'albero (%1 passi al giro, uno per "
                  "fronte di salita di STEP; DIR alto = avanti = orario).")
            .arg(m_motor.stepsPerTurn());
    return tr("Bobine colorate: percorse da corrente. Freccia bianca: il campo. "
              "Segno giallo: l'albero (%1 passi al giro, orario = avanti).")
        .arg(m_motor.stepsPerTurn());
}

QString VirtualMotorWindow::widestFigure() const
{
    // The period line is always in the list, so the maximum below always exists. The width is
    // measured in pixels with the figures' own font, since a longer text is not always a wider
    // one.
    QStringList lines = {tr("Periodo di fase: 000,00 ms")};
    const bool halves = m_motor.halves();
    if (halves)
        lines << tr("Velocità: 0000 mezzi passi/s");
    if (m_ramped)
        lines << (halves ? tr("Obiettivo: 0000 mezzi passi/s") : tr("Obiettivo: 0000 passi/s"));
    const QFontMetrics metrics = m_figures->fontMetrics();
    return *std::max_element(lines.cbegin(), lines.cend(), [&](const QString &a, const QString &b) {
        return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
    });
}

QRect VirtualMotorWindow::placeBeside(const QRect &main, const QSize &size, const QRect &area)
{
    // QRect::right() is left + width - 1. A main window at 100 and 800 wide ends at 899; on an
    // area from 0 to 1919 that leaves 1020 pixels less Gap on the right, and this window would
    // start at 900 + Gap.
    const int roomLeft = main.left() - area.left() - Gap;
    const int roomRight = area.right() - main.right() - Gap;
    const int width = size.width();
    // The side with more room, the right one on a tie.
    bool right = roomRight >= roomLeft;
    if (roomRight >= width && roomLeft < width)
        right = true;
    else if (roomLeft >= width && roomRight < width)
        right = false;
    // Where it fits on neither side, it goes partly off the screen rather than over the main
    // window.
    const int height = std::min(size.height(), area.height());
    const int x = right ? main.right() + 1 + Gap : main.left() - Gap - width;
    // The height has been cut to the area's, so the upper bound is never above the lower one, as
    // std::clamp requires. On an area 1080 high from 0, a window 700 high starts at 380 at the
    // lowest.
    const int y = std::clamp(main.top(), area.top(), area.bottom() + 1 - height);
    return {x, y, width, height};
}

void VirtualMotorWindow::showBeside(const QWidget &main)
{
    // A real rig's writes are kept from the window's first opening on.
    m_port.keepWrites();
    const QScreen *screen = main.screen();
    // The fixed area stands in only where the main window has no screen.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Until it is shown, this window's frame is taken to be as wide as the main window's.
    const QSize frameMargins = main.frameGeometry().size() - main.geometry().size();
    // A window already open keeps the size the user gave it; one being opened starts at the
    // designed size.
    const QSize client = isVisible() ? size() : QSize(DesignedWidth, DesignedHeight);
    const QRect frame = placeBeside(main.frameGeometry(), client + frameMargins, area);
    // placeBeside() works with whole frames, but resize() takes the size without the frame while
    // move() takes the frame's corner. So the margins added above come off again here, and the
    // height may be less than was asked for.
    resize(frame.size() - frameMargins);
    move(frame.topLeft());
    show();
    // For a window that is already open show() changes nothing, and this is what brings it to the
    // front.
    raise();
}

void VirtualMotorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.setInterval(FrameInterval);
    // Draws at once instead of waiting for the timer, and so replaces what was left from before
    // the window was hidden.
    poll();
}

void VirtualMotorWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The polls go on while hidden, only slower, so that the model keeps following the writes and
    // the counts.
    m_timer.setInterval(HiddenInterval);
}

// One look at the port and, where there is time, one frame. The order matters: the look comes
// first, then the model follows the port, and the widgets then take their state from the model. A
// hidden window stops after the model, and a stopped driver leaves everything but the note as it
// was.
void VirtualMotorWindow::poll(bool withTexts)
{
    m_port.look();
    if (!m_port.running()) {
        m_note->setText(tr("Il driver della porta virtuale non è in funzione."));
        return;
    }
    if (m_port.rig() != m_rig) {
        m_rig = m_port.rig();
        setWindowTitle(m_rig.empty() ? tr("Motore virtuale")
                                     : tr("Motore — %1").arg(QString::fromStdString(m_rig)));
    }
    m_motor.follow(m_port);
    if (!isVisible())
        return;
    // A frame that would not end before the running pause's deadline waits for the next pause:
    // the write after this one must not wait for it. Where no pause is long enough (phases of a
    // few hundred microseconds), the figures alone, the cheapest part to draw, are still renewed
    // as often as ever, so that they never freeze while the motor turns: a write waits for them
    // five times a second.
    const std::int64_t deadline = PauseWatch::deadline();
    // A deadline of 0 sets no bound. Otherwise the time left must cover the budget: with an
    // estimated cost of 400 µs the budget is 700 µs, so a pause with 600 µs left is passed over.
    const std::int64_t now = platform::monotonicNs();
    const bool fits = deadline == 0 || deadline - now >= frameBudgetNs();
    if (!fits) {
        setPollInterval(FrameInterval);
        // The figures alone leave the texts due for the next whole frame.
        if (now - std::max(m_lastTextsNs, m_lastFiguresNs) >=
            std::int64_t(TextInterval) * 1'000'000) {
            // This leaves m_lastTextsNs alone and keeps a time of its own. The test above takes
            // the later of the two, so the figures are not renewed twice within one TextInterval.
            showState(m_port.now(), true);
            m_lastFiguresNs = now;
            // Tells event() that the next repaint is not a whole frame and must stay out of the
            // cost estimate.
            m_figuresOnly = true;
        }
        return;
    }
    const std::uint8_t value = m_port.data();
    m_lamps->setValue(m_port.base(), value);
    if (m_picture->driver())
        m_picture->setDriverState(m_motor.stepDir().enabled(), m_motor.shaftDegrees());
    else
        m_picture->setState(m_motor.coils().coils(), m_motor.coils().field(),
                            m_motor.shaftDegrees());
    // False once the diagram's whole span holds no change and has been drawn that way.
    const bool moving = m_diagram->setWrites(&m_port, m_port.now(), value);
    m_lastLookNs = platform::monotonicNs();
    // When movement ends the texts are written whether due or not: the polls slow down from here,
    // and the figures should not stay at a value from mid-turn.
    if (withTexts || !moving) {
        showState(m_port.now());
        m_lastTextsNs = m_lastLookNs;
    }
    // Nothing moving: no frames, and a slower look at the port until a write shows. While pauses
    // come at least that often, their beginnings set the pace, and the timer only fills in.
    if (!moving) {
        setPollInterval(StillInterval);
    } else if (m_inPause) {
        setPollInterval(PausedInterval);
        // Counts anew from this pause, even if the interval was already this one, so the timer
        // fires only when no further frame comes within PausedInterval.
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

// Measured from the last renewal of all the texts; one of the figures alone does not count.
bool VirtualMotorWindow::textsDue() const
{
    return platform::monotonicNs() - m_lastTextsNs >= std::int64_t(TextInterval) * 1'000'000;
}

std::int64_t VirtualMotorWindow::frameBudgetNs() const
{
    // Half as much again as the estimate, and 0.1 ms more: 400 µs becomes 700 µs.
    return m_frameCostNs + m_frameCostNs / 2 + 100'000;
}

// Qt repaints the window's changed areas while handling UpdateRequest, so the time spent around
// that event is what a frame costs. Each whole frame moves the estimate an eighth of the way: from
// 400 µs, a frame of 1.2 ms gives 500 µs. A frame of 30 ms counts as 2 ms and gives 600 µs.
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
    // Totals over every repaint, those of the figures alone included, unlike the estimate below.
    m_frameNs += cost;
    ++m_frames;
    // A running estimate, which a first frame after showing (fonts, caches) does not dominate;
    // of whole frames, which the figures' alone would make look cheaper.
    if (!std::exchange(m_figuresOnly, false))
        m_frameCostNs += (std::min<std::int64_t>(cost, 2'000'000) - m_frameCostNs) / 8;
    return handled;
}

namespace {

// A free function has no tr() of its own; calling the window's keeps these texts in the same
// translation context as the rest.
QString directionText(Motor::Direction direction)
{
    switch (direction) {
    case Motor::Direction::Forward:
        return VirtualMotorWindow::tr("avanti (orario)");
    case Motor::Direction::Backward:
        return VirtualMotorWindow::tr("indietro (antiorario)");
    case Motor::Direction::Standing:
        break;
    }
    return VirtualMotorWindow::tr("fermo");
}

QString periodText(std::uint64_t microseconds)
{
    // A period of 0 means there is none to show. 2500 µs reads as 2.50 ms, with the locale's
    // decimal sign.
    return microseconds ? decimal(double(microseconds) / 1000.0, 2) + QStringLiteral(" ms")
                        : QStringLiteral("-");
}

// Empty for no warning, which blanks the label.
QString warningText(Motor::Warning warning)
{
    switch (warning) {
    case Motor::Warning::Jump:
        return VirtualMotorWindow::tr(
            "Salto di 180°: il campo ha fatto mezzo giro in una volta e il rotore può "
            "andare da una parte o dall'altra. Controllare l'ordine delle fasi.");
    case Motor::Warning::EarlyEdge:
        return VirtualMotorWindow::tr(
            "Fronte in anticipo: STEP o DIR è cambiato prima dei tempi minimi del "
            "driver, o STEP è salito a driver disabilitato. Un driver vero può perdere "
            "il passo o farlo nel verso sbagliato.");
    case Motor::Warning::None:
        break;
    }
    return {};
}

QString noteText(Motor::Note note)
{
    switch (note) {
    case Motor::Note::CoilsCancel:
        return VirtualMotorWindow::tr(
            "Bobine opposte alimentate insieme: il campo si annulla, ma un motore vero "
            "assorbe corrente e si scalda.");
    case Motor::Note::CoilsHeld:
        return VirtualMotorWindow::tr(
            "Motore fermo con le bobine alimentate: un motore vero assorbe corrente e si "
            "scalda. Dopo STOP la porta tiene l'ultimo valore; \"Azzera porta\" spegne "
            "le bobine.");
    case Motor::Note::CoilsFree:
        return VirtualMotorWindow::tr("Nessuna bobina alimentata: il rotore è libero.");
    case Motor::Note::DriverHeldEnable:
        return VirtualMotorWindow::tr(
            "Motore fermo con il driver abilitato: un motore vero assorbe corrente e si "
            "scalda. \"Azzera porta\" disabilita il driver (EN).");
    case Motor::Note::DriverHeldAlways:
        return VirtualMotorWindow::tr(
            "Motore fermo con il driver abilitato (senza linea EN, sempre): un motore "
            "vero assorbe corrente e si scalda.");
    case Motor::Note::DriverDisabled:
        return VirtualMotorWindow::tr("Driver disabilitato (EN): il rotore è libero.");
    case Motor::Note::None:
        break;
    }
    return {};
}

} // namespace

// Writes the figures from the model as of `now`, and then, unless figuresOnly, the warning and the
// note. It neither looks at the port nor advances the model, so the caller must have done both for
// fresh numbers.
void VirtualMotorWindow::showState(std::uint64_t now, bool figuresOnly)
{
    // Asked at each renewal, as the rates are: the line follows the main window's rig.
    const std::optional<double> target = m_target ? m_target() : std::nullopt;
    // A target has appeared or gone, so the room is fitted before the text with one line more or
    // less is set.
    if (target.has_value() != m_ramped)
        fitFigures();
    const Motor::Figures f = m_motor.figures(now);
    const bool halves = m_motor.halves();
    const bool driver = m_motor.driver();
    QString format;
    if (driver)
        format = tr("Passi: %1\nVerso: %2\nVelocità: %3 passi/s\n       (%4 giri/min)\n"
                    "Periodo di fase: %5\nAlbero: %6°\nFronti in anticipo: %7");
    else if (halves)
        format = tr("Mezzi passi: %1\nVerso: %2\nVelocità: %3 mezzi passi/s\n       (%4 "
                    "giri/min)\nPeriodo di fase: %5\nAlbero: %6°\nSalti di 180°: %7");
    else
        format = tr("Passi: %1\nVerso: %2\nVelocità: %3 passi/s\n       (%4 giri/min)\n"
                    "Periodo di fase: %5\nAlbero: %6°\nSalti di 180°: %7");
    // Half positions need a decimal: 12.5 is shown as such, while 12 stays without one.
    const bool whole = f.steps == std::floor(f.steps);
    QString figures = format.arg(decimal(f.steps, whole ? 0 : 1))
                          .arg(directionText(f.direction))
                          .arg(decimal(f.rate, 0))
                          .arg(decimal(f.turnsPerMinute, 1))
                          .arg(periodText(f.period))
                          .arg(decimal(f.shaftDegrees, 1))
                          .arg(count(f.faults));
    if (target) {
        const QString line = halves ? tr("Obiettivo: %1 mezzi passi/s").arg(decimal(*target, 0))
                                    : tr("Obiettivo: %1 passi/s").arg(decimal(*target, 0));
        // Right after the speed's turns a minute, the fourth line.
        qsizetype at = -1;
        // Stops at the line break that ends the fourth line. The new line goes in just before it,
        // carrying a break of its own in front.
        for (int ends = 0; ends < 4; ++ends)
            at = figures.indexOf(u'\n', at + 1);
        figures.insert(at < 0 ? figures.size() : at, u'\n' + line);
    }
    // The same condition that gives the line its room in fitFigures(), so it shows even at zero.
    if (f.limited)
        figures += halves ? tr("\nMezzi passi persi: %1").arg(count(f.lost))
                          : tr("\nPassi persi: %1").arg(count(f.lost));
    if (f.missed > 0)
        figures += tr("\nNon disegnate: %n scritture", nullptr, missedCount(f.missed));
    m_figures->setText(figures);
    // The labels below would have the window laid out anew.
    if (figuresOnly)
        return;

    const QString warning = warningText(f.warning);
    // Set only when different, since a new text can have the window laid out again.
    if (m_warning->text() != warning)
        m_warning->setText(warning);
    showNote(lostReasonText(f.reason), noteText(f.note));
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

// Cancelling returns silently; the other ways to fail throw a runtime_error with a translated
// message, which the caller has to catch.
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
    // Compared with the same translated string that was given to the dialog, so it works in any
    // language.
    const bool withVector = dialog.selectedNameFilter() == filters[1];

    // Looked at after the dialog closes, so the dump runs up to the moment of saving and not to
    // the opening of the dialog.
    m_port.look();
    const std::string text =
        m_port.running() ? m_port.valueChangeDump(withVector, m_config) : std::string();
    // Empty when the driver is not running, and equally if the dump itself comes back empty;
    // either way no file is written.
    if (text.empty())
        throw std::runtime_error(
            tr("La porta virtuale non è in funzione: nulla da esportare.").toStdString());
    // 0 is success; anything else is an error code that FileErrorText() puts into words.
    const int failure = m_exportWriter ? m_exportWriter(path.toStdString(), text)
                                       : platform::WriteFileSafely(path.toStdString(), text);
    if (failure != 0)
        throw std::runtime_error(
            tr("Impossibile salvare %1: %2")
                .arg(path, QString::fromStdString(platform::FileErrorText(failure)))
                .toStdString());
}
