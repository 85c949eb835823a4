// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual motor window: where it goes beside the main window, that it opens at start-up only
// on the virtual port and on a real rig from the status bar, naming the rig, that it follows the
// port's writes, that the status bar brings it back, that what it draws piece by piece looks as if
// drawn whole, that a long note leaves the lamps whole, that its picture drawn from sprites looks
// as drawn in place, that an export that fails is reported in the standard box, that it shows half
// steps and a STEP/DIR driver as the rig's output says and the phase patterns exactly as ever by
// default, that its parts are drawn anew for another output, and that the diagram shows a pulse of
// microseconds and draws nothing where the writes are lost. And the whole panel driven by the
// settings file's [Uscita]: a STEP/DIR driver at a unit of 200 us that gets every time it needs,
// the eight half steps in order, the section's problems shown once. And a ramp from [Motore] on the
// real loop, in the driver's trace: its start and a move of 1000 steps against the closed form, and
// the steps a real motor would lose with and without it.
#include "motormodel/StepDirModel.h"
#include "platform/FileIO.h"
#include "platform/MotorConfig.h"
#include "platform/OutputConfig.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "settings/OutputSettings.h"
#include "settings/Settings.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "tests/unit/motormodel/LostStepCases.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"
#include "ui/motorview/DataLamps.h"
#include "ui/motorview/MotorPicture.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/TimingDiagram.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

class TestVirtualMotor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void placedBesideTheMainWindowOnEveryScreen();
    void neverOverTheMainWindowWhereverItIs();
    void opensAtStartUpOnlyOnTheVirtualPort();
    void opensOnARealRigFromTheStatusBar();
    void followsTheWritesAndComesBackByDoubleClick();
    void drawnPieceByPieceLooksAsDrawnWhole();
    void aLongNoteLeavesTheLampsWhole();
    void pictureFromSpritesLooksAsDrawnDirectly();
    void looksAtThePortAsAPauseBegins();
    void exportFailuresAreShownInTheBox();
    void backToThePhasesLooksAsEver();
    void partsDrawnAnewForAnotherOutput();
    void halfStepsTurnTheShaftByHalfSteps();
    void stepDirTurnsOnTheRisingEdgesOfStep();
    void stepDirExportNamesItsLines();
    void stepDirDriverLetsGoWhenDisabled();
    void stepDirDrawnPieceByPieceLooksAsDrawnWhole();
    void aPulseOfMicrosecondsShowsInTheDiagram();
    void timeBeforeTheOldestWriteHeldStaysBlank();
    void stepDirFromTheSettingsFileKeepsTheDriversTimes();
    void halfStepsFromTheSettingsFileWalkTheEightPatterns();
    void aWrongSectionIsShownOnceAndMovesNothing();
    void aLimitSwitchEndsAMoveWhereItTripsAndLetsTheMotorBackAway();
    void theEmergencyButtonHoldsEveryMotionUntilReleasedAndAcknowledged();
    void lostStepsShownInPhasesAndStepDir();
    void limitsTakenAwayLeaveAPerfectMotor();
    void countsGroupedAlikeAndResetFromTheKeyboard();
    void rampFromTheSettingsFileFollowsTheClosedFormOnThePort();
    void figuresFollowARunOfShortPhases();
    void theFirstRampedMoveFromRestLosesNoStep();

private:
    void startDriver(const std::string &driverFile);

    QTemporaryDir m_folder;
    std::unique_ptr<support::VirtualPortHost> m_port;
    std::unique_ptr<TMain> m_main;
};

void TestVirtualMotor::cleanup()
{
    m_main.reset();
    m_port.reset();
}

void TestVirtualMotor::startDriver(const std::string &driverFile)
{
    m_port = std::make_unique<support::VirtualPortHost>(m_folder.path().toStdString(),
                                                        backends::PortObserver{}, driverFile);
    m_main = std::make_unique<TMain>(m_port->host());
    m_main->show();
}

namespace {

// The main window's frame without decorations (as here, offscreen) and with a window manager's.
const QSize MainFrames[] = {{398, 410}, {398 + 2 * 4, 410 + 4 + 28}};

QRect mainAt(const QPoint &place, const QSize &frame, const QRect &area)
{
    return {TMain::keepOnScreen(QRect(place, frame), area), frame};
}

} // namespace

void TestVirtualMotor::placedBesideTheMainWindowOnEveryScreen()
{
    const struct
    {
        QRect area;
        bool right;
    } screens[] = {{{0, 0, 800, 600}, false},
                   {{0, 0, 1280, 1024}, false},
                   {{0, 0, 1920, 1080}, true},
                   {{0, 28, 1920, 1080 - 28}, true}}; // a panel at the top
    for (const auto &screen : screens) {
        for (const QSize &frame : MainFrames) {
            const QRect main =
                mainAt({TMain::DesignedLeft, TMain::DesignedTop}, frame, screen.area);
            const QSize size =
                QSize(VirtualMotorWindow::DesignedWidth, VirtualMotorWindow::DesignedHeight) +
                (frame - MainFrames[0]);
            const QRect motor = VirtualMotorWindow::placeBeside(main, size, screen.area);
            const QString where = QStringLiteral("screen %1x%2, main %3,%4 %5x%6")
                                      .arg(screen.area.width())
                                      .arg(screen.area.height())
                                      .arg(main.x())
                                      .arg(main.y())
                                      .arg(main.width())
                                      .arg(main.height());
            QVERIFY2(!motor.intersects(main), qPrintable(where));
            QVERIFY2(screen.area.contains(motor), qPrintable(where));
            QCOMPARE(motor.size(), size);
            QCOMPARE(motor.left() > main.right(), screen.right);
            QCOMPARE(motor.top(), std::min(main.top(), screen.area.bottom() + 1 - size.height()));
        }
    }
}

void TestVirtualMotor::neverOverTheMainWindowWhereverItIs()
{
    const QSize size(VirtualMotorWindow::DesignedWidth, VirtualMotorWindow::DesignedHeight);
    for (const QRect area :
         {QRect(0, 0, 800, 600), QRect(0, 0, 1280, 1024), QRect(0, 0, 1920, 1080)}) {
        for (int x = -100; x <= area.width(); x += 37) {
            for (int y = -50; y <= area.height(); y += 101) {
                const QRect main = mainAt({x, y}, MainFrames[1], area);
                const QRect motor = VirtualMotorWindow::placeBeside(main, size, area);
                QVERIFY(!motor.intersects(main));
                QVERIFY(motor.top() >= area.top() && motor.bottom() <= area.bottom());
                // Off the screen only where it fits on neither side.
                const bool fitsSomewhere =
                    main.left() - area.left() - VirtualMotorWindow::Gap >= size.width() ||
                    area.right() - main.right() - VirtualMotorWindow::Gap >= size.width();
                QCOMPARE(area.contains(motor), fitsSomewhere);
            }
        }
    }
}

void TestVirtualMotor::opensAtStartUpOnlyOnTheVirtualPort()
{
    const struct
    {
        const char *driverFile;
        bool made;
        bool shown;
        const char *title;
    } cases[] = {{"port = virtual\n", true, true, "Motore virtuale"},
                 {"port = virtual\nbase = 278\n", true, true, "Motore virtuale"},
                 // A real rig's window waits for the status bar's double click, keeping nothing.
                 {"port = ppdev\nbase = 378\n", true, false, "Motore — ppdev /dev/parport0"},
                 {"port = direct\nallow = 378-37A\n", true, false, "Motore — direct 378-37A"},
                 {"", false, false, ""}}; // no driver file: the driver does not start
    for (const auto &c : cases) {
        startDriver(c.driverFile);
        const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
        QCOMPARE(bool(motor), c.made);
        if (motor) {
            QCOMPARE(motor->isVisible(), c.shown);
            QCOMPARE(motor->windowTitle(), QString::fromUtf8(c.title));
            QCOMPARE(bool(m_port->host().portState()->history), c.shown);
        }
        if (c.shown) {
            QVERIFY(!motor->frameGeometry().intersects(m_main->frameGeometry()));
            QVERIFY(m_main->screen()->availableGeometry().contains(motor->frameGeometry()));
        }
        cleanup();
    }
}

// On a ppdev rig: the window that the status bar's double click opens shows the writes the panel
// made from then on, as on the virtual port, and counts lost steps only with [Motore]'s limits.
void TestVirtualMotor::opensOnARealRigFromTheStatusBar()
{
    startDriver("port = ppdev\nbase = 378\n");
    const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
    QVERIFY(motor);
    for (int i = 0; i < 10; ++i)
        tavrenio::PortWriteX(0x378, 0, 1 << (i % 4));
    motor->poll();
    QVERIFY(!motor->isVisible());
    QVERIFY(!m_port->host().portState()->history);

    auto *statusBar = m_main->findChild<QStatusBar *>(QStringLiteral("sbBar"));
    QTest::mouseDClick(statusBar->findChild<QLabel *>(), Qt::LeftButton);
    QVERIFY(motor->isVisible());
    QCOMPARE(motor->windowTitle(), QStringLiteral("Motore — ppdev /dev/parport0"));
    QVERIFY(m_port->host().portState()->history);
    // The coils as last written before the opening: the next phase is one step on.
    for (int i = 10; i < 30; ++i)
        tavrenio::PortWriteX(0x378, 0, 1 << (i % 4));
    motor->poll();
    QCOMPARE(motor->model().halfStepsMoved(), std::uint64_t(2 * 20));
    QCOMPARE(motor->model().coils(), std::uint8_t(0x02));
    const auto *figures = motor->findChild<TextLines *>(QStringLiteral("figures"));
    QVERIFY(figures->text().startsWith(QStringLiteral("Passi: 20\n")));
    QVERIFY(!figures->text().contains(QStringLiteral("Passi persi")));

    motor->setMotorLimits(100, std::nullopt);
    tavrenio::PortWriteX(0x378, 0, 0x04);
    motor->poll();
    QVERIFY(figures->text().contains(QStringLiteral("Passi persi: ")));
    motor->setMotorLimits(std::nullopt, std::nullopt);
    motor->poll();
    QVERIFY(!figures->text().contains(QStringLiteral("Passi persi")));
}

void TestVirtualMotor::followsTheWritesAndComesBackByDoubleClick()
{
    startDriver("port = virtual\n");
    const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
    QVERIFY(motor);
    for (int i = 0; i < 40; ++i)
        tavrenio::PortWriteX(0x378, 0, 1 << (i % 4));
    tavrenio::PortWriteX(0x37A, 0, 0xFF); // not a data line
    motor->poll();
    // The first write aligns the rotor; each other is one full step forward.
    QCOMPARE(motor->model().halfStepsMoved(), std::uint64_t(2 * 39));
    QCOMPARE(motor->model().lastDirection(), 1);
    QVERIFY(motor->findChild<TextLines *>(QStringLiteral("figures"))
                ->text()
                .startsWith(QStringLiteral("Passi: 39\n")));
    tavrenio::PortWriteX(0x378, 0, 0x02); // from 08: half a turn of the field
    motor->poll();
    QCOMPARE(motor->model().jumps(), std::uint64_t(1));
    QVERIFY(motor->findChild<QLabel *>(QStringLiteral("warning"))->text().contains("180"));

    auto *statusBar = m_main->findChild<QStatusBar *>(QStringLiteral("sbBar"));
    const QString text = statusBar->findChild<QLabel *>()->text();
    motor->close();
    QVERIFY(!motor->isVisible());
    QVERIFY(m_main->isVisible());
    QTest::mouseDClick(statusBar->findChild<QLabel *>(), Qt::LeftButton);
    QVERIFY(motor->isVisible());
    QCOMPARE(statusBar->findChild<QLabel *>()->text(), text);
    QVERIFY(!motor->frameGeometry().intersects(m_main->frameGeometry()));
}

namespace {

// The motor window shown, on the virtual port on a clock of the test's own.
struct OwnClockMotor
{
    explicit OwnClockMotor(const std::string &folder)
    {
        system.folders.insert(folder);
        system.executable = folder + "/moradel";
        system.files[folder + "/tavrenio.sys"] = "port = virtual\n";
        host = std::make_unique<platform::LinuxHost>(system);
        tavrenio::initialization(*host);
        host->keepWriteHistory(true);
        motor = std::make_unique<VirtualMotorWindow>(*host);
        motor->show();
    }
    ~OwnClockMotor()
    {
        motor.reset();
        tavrenio::finalization();
    }
    OwnClockMotor(const OwnClockMotor &) = delete;
    OwnClockMotor &operator=(const OwnClockMotor &) = delete;

    support::FakeLinuxSystem system;
    std::unique_ptr<platform::LinuxHost> host;
    std::unique_ptr<VirtualMotorWindow> motor;
};

} // namespace

void TestVirtualMotor::drawnPieceByPieceLooksAsDrawnWhole()
{
    OwnClockMotor own(m_folder.path().toStdString());
    support::FakeLinuxSystem &system = own.system;
    VirtualMotorWindow &motor = *own.motor;
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    QWidget *const parts[] = {motor.findChild<TimingDiagram *>(), motor.findChild<DataLamps *>(),
                              motor.findChild<MotorPicture *>(), motor.findChild<TextLines *>()};

    // Writes at uneven moments, a frame after each look at the port: the diagram scrolls by
    // copying and draws its newest columns, the lamps and the picture only what changed. Full
    // and half steps, all coils and none, lines D4 to D7 too; then a while with nothing written
    // (the diagram goes on scrolling, then stops), and a gap longer than the diagram's span; last,
    // longer than the span, only D0 to D3 change, so that the other rows hold still while those
    // scroll.
    const int values[] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09, 0xF0, 0x00, 0x0F, 0x05};
    const auto step = [&](std::uint64_t microseconds, bool write, int i) {
        system.now += microseconds;
        if (write)
            tavrenio::PortWriteX(0x378, 0, values[i % (i < 600 ? std::size(values) : 8)]);
        motor.poll(i % 6 == 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    };
    const auto check = [&](int i) {
        for (QWidget *part : parts) {
            QVERIFY(part);
            // What the window's frames left in its backing store.
            const auto *store = dynamic_cast<QImage *>(motor.backingStore()->paintDevice());
            QVERIFY(store);
            const QImage shown = store->copy(QRect(part->mapTo(&motor, QPoint(0, 0)), part->size()))
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage whole = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == whole, qPrintable(QStringLiteral("%1 after step %2")
                                                    .arg(part->metaObject()->className())
                                                    .arg(i)));
        }
    };
    for (int i = 0; i < 1000; ++i) {
        if (i == 400)
            step(5'000'000, false, i);
        step(2'000 + std::uint64_t(i * 7919 % 23'000), i % 4 != 3 && (i < 250 || i > 330), i);
        if (i % 50 == 49)
            check(i);
    }
}

void TestVirtualMotor::aLongNoteLeavesTheLampsWhole()
{
    // Standing with its coils energised, the motor brings up a note of several lines below the
    // picture: the lamps keep their height, and their labels.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    tavrenio::PortWriteX(0x378, 0, 0x03);
    own.system.now += 2'000'000;
    motor.poll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(!motor.findChild<QLabel *>(QStringLiteral("note"))->text().isEmpty());
    const auto *lamps = motor.findChild<DataLamps *>();
    QCOMPARE(lamps->height(), lamps->sizeHint().height());
}

void TestVirtualMotor::pictureFromSpritesLooksAsDrawnDirectly()
{
    // On a half step the rotor comes from sprites; a hair off it, it is drawn as it stands. The
    // two must look alike wherever the rotor, the field and the coils are, at the designed size
    // and at one too large to keep the mark's sprites.
    MotorPicture picture;
    const struct
    {
        std::uint8_t coils;
        int field;
        double degrees;
    } cases[] = {{0x01, 0, 0.0},    {0x03, 1, 0.9},   {0x0C, 5, 17.1},  {0x09, 7, 181.8},
                 {0x00, -1, 359.1}, {0x05, -1, 90.0}, {0x06, 3, -45.0}, {0x08, 6, 723.6}};
    for (const int side : {190, 2 * MotorPicture::MarkSpritesUpTo})
        for (const auto &c : cases) {
            picture.resize(side, side);
            const auto draw = [&](double degrees) {
                picture.setState(c.coils, c.field, degrees);
                return picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            const QImage sprites = draw(c.degrees);
            const QImage direct = draw(c.degrees + 1e-5);
            int differing = 0;
            for (int y = 0; y < sprites.height(); ++y)
                for (int x = 0; x < sprites.width(); ++x) {
                    const QRgb a = sprites.pixel(x, y);
                    const QRgb b = direct.pixel(x, y);
                    // Blending a sprite rounds otherwise than drawing in place, by a step or two.
                    if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                        std::abs(qBlue(a) - qBlue(b)) > 3)
                        ++differing;
                }
            QVERIFY2(differing == 0,
                     qPrintable(QStringLiteral("%1 pixels differ at %2 degrees, %3 a side")
                                    .arg(differing)
                                    .arg(c.degrees)
                                    .arg(side)));
        }
}

void TestVirtualMotor::looksAtThePortAsAPauseBegins()
{
    startDriver("port = virtual\n");
    const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
    QVERIFY(motor);
    QtMessagePump pump;
    int watched = 0;
    std::int64_t deadline = 0;
    QtMessagePump::setPauseWatcher([&] {
        ++watched;
        deadline = QtMessagePump::currentDeadline();
    });
    const std::int64_t before = platform::monotonicNs();
    pump.pause(3, [] { return false; });
    // Once, at its beginning, with its deadline known.
    QCOMPARE(watched, 1);
    QVERIFY(deadline >= before + 3 * platform::PauseGrid::ShortestUnitNs);
    QVERIFY(deadline <= platform::monotonicNs());

    // The window's own watcher: a write just before a pause is shown as the pause begins.
    QtMessagePump::setPauseWatcher(nullptr);
    const auto window = std::make_unique<VirtualMotorWindow>(m_port->host());
    window->show();
    // Each window's watch is its own: another one gone leaves it.
    std::make_unique<VirtualMotorWindow>(m_port->host()).reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * VirtualMotorWindow::FrameInterval));
    const std::uint64_t moved = window->model().halfStepsMoved();
    tavrenio::PortWriteX(0x378, 0, 0x01);
    tavrenio::PortWriteX(0x378, 0, 0x02);
    pump.pause(1, [] { return false; });
    QCOMPARE(window->model().halfStepsMoved(), moved + 2);
}

// Whatever makes "Esporta VCD..." fail (a file error, an error returned, an exception) is shown
// in the standard box, and the program goes on.
void TestVirtualMotor::exportFailuresAreShownInTheBox()
{
    startDriver("port = virtual\n");
    const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
    QVERIFY(motor);
    tavrenio::PortWriteX(0x378, 0, 0x01);
    auto *button = motor->findChild<QPushButton *>(QStringLiteral("esportaVcd"));
    QVERIFY(button);

    QString chosen;
    VirtualMotorWindow::ExportWriter writer;
    motor->setExportSeams(
        [&](QFileDialog &dialog) {
            dialog.selectFile(chosen);
            return true;
        },
        [&](const std::string &path, std::string_view bytes) { return writer(path, bytes); });
    const VirtualMotorWindow::ExportWriter writes = platform::WriteFileSafely;

    // Every modal window that opens: a message box is taken down with its OK.
    QStringList boxes;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            boxes << QStringLiteral("not a message box: %1").arg(modal->metaObject()->className());
            modal->close();
            return;
        }
        const bool standard = box->windowTitle() == "Moradel" &&
                              box->icon() == QMessageBox::Critical &&
                              box->standardButtons() == QMessageBox::Ok;
        boxes << (standard ? box->text() : "not the standard box: " + box->text());
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(20);

    const QString folder = m_folder.path();
    QVERIFY(QDir(folder).mkdir("cartella.vcd"));
    const struct
    {
        const char *name;
        QString path;
        VirtualMotorWindow::ExportWriter writer;
        QString shown;
    } cases[] = {
        {"into a folder that does not exist", folder + "/manca/moradel.vcd", writes,
         "Impossibile salvare " + folder + "/manca/moradel.vcd: No such file or directory."},
        {"onto a folder", folder + "/cartella.vcd", writes,
         "Impossibile salvare " + folder + "/cartella.vcd: Is a directory."},
        {"onto a full disk", folder + "/pieno.vcd",
         [](const std::string &, std::string_view) { return ENOSPC; },
         "Impossibile salvare " + folder + "/pieno.vcd: No space left on device."},
        {"out of memory", folder + "/memoria.vcd",
         [](const std::string &, std::string_view) -> int { throw std::bad_alloc(); },
         "std::bad_alloc."},
    };
    for (const auto &c : cases) {
        chosen = c.path;
        writer = c.writer;
        boxes.clear();
        button->click();
        QCOMPARE(boxes, QStringList{c.shown});
        QCOMPARE(m_main->report().depth(), 0);
    }

    // The program goes on: the next export is written.
    chosen = folder + "/moradel.vcd";
    writer = writes;
    boxes.clear();
    button->click();
    QCOMPARE(boxes, QStringList{});
    QFile dump(chosen);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QVERIFY(dump.readAll().startsWith("$version Moradel "));

    // Nothing to export is said in the same box.
    m_port->host().keepWriteHistory(false);
    button->click();
    QCOMPARE(boxes, QStringList{"La porta virtuale non è in funzione: nulla da esportare."});
}

namespace {

// The line of the figures that starts with `label`, or nothing.
QString figure(const VirtualMotorWindow &motor, const QString &label)
{
    const QString text = motor.findChild<TextLines *>(QStringLiteral("figures"))->text();
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(label))
            return line;
    return {};
}

QString labelText(const VirtualMotorWindow &motor, const char *name)
{
    return motor.findChild<QLabel *>(QLatin1String(name))->text();
}

QString italian(double value, int decimals)
{
    return QLocale(QLocale::Italian, QLocale::Italy).toString(value, 'f', decimals);
}

platform::OutputConfig stepDirConfig(int enable = 2, bool activeLow = true)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {0, 1, enable, activeLow};
    return config;
}

QImage drawnWhole(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window's frames left on screen of `part`.
QImage onScreen(QWidget &window, QWidget &part)
{
    const auto *store = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
    if (!store)
        return {};
    return store->copy(QRect(part.mapTo(&window, QPoint(0, 0)), part.size()))
        .convertToFormat(QImage::Format_RGB32);
}

void frame(VirtualMotorWindow &motor)
{
    motor.poll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// The columns of `image` in which `colour` fills at least `pixels` pixels.
QList<int> columnsWith(const QImage &image, const QColor &colour, int pixels)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += image.pixel(x, y) == colour.rgb();
        if (count >= pixels)
            columns << x;
    }
    return columns;
}

} // namespace

// The dump names the lines as the rig uses them; the phase patterns keep D0 to D7.
void TestVirtualMotor::stepDirExportNamesItsLines()
{
    startDriver("port = virtual\n");
    const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
    QVERIFY(motor);
    tavrenio::PortWriteX(0x378, 0, 0x01);
    std::string written;
    motor->setExportSeams([](QFileDialog &dialog) { return dialog.selectFile("x.vcd"), true; },
                          [&](const std::string &, std::string_view bytes) {
                              written = bytes;
                              return 0;
                          });
    auto *button = motor->findChild<QPushButton *>(QStringLiteral("esportaVcd"));
    QVERIFY(button);
    for (const bool stepDir : {false, true}) {
        motor->setOutputConfig(stepDir ? stepDirConfig() : platform::OutputConfig{});
        button->click();
        const auto has = [&written](const char *name) {
            return written.find(std::string(" ") + name + " $end") != std::string::npos;
        };
        QCOMPARE(has("STEP") && has("DIR") && has("EN"), stepDir);
        QCOMPARE(has("D0"), !stepDir);
        QVERIFY(has("D3"));
    }
}

void TestVirtualMotor::backToThePhasesLooksAsEver()
{
    // A window told the default output, and one told other outputs as it ran and then the default
    // again, look like the one told nothing, text for text and pixel for pixel, as the motor
    // turns, jumps and stands.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &today = *own.motor;
    VirtualMotorWindow told(*own.host);
    told.setOutputConfig({});
    VirtualMotorWindow back(*own.host);
    VirtualMotorWindow *const windows[] = {&today, &told, &back};
    for (VirtualMotorWindow *window : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    platform::OutputConfig halves;
    halves.mode = platform::OutputMode::HalfSteps;
    halves.stepsPerTurn = 2048;
    // Lines that these writes never move too early: a warning once shown leaves its label a
    // pixel taller, in the phase mode too.
    platform::OutputConfig driver = stepDirConfig();
    driver.lines = {6, 3, platform::NoLine, true};
    const int values[] = {0x01, 0x02, 0x04, 0x08, 0x03, 0x06, 0x0C, 0x09, 0x03, 0x00, 0xF5};
    for (int i = 0; i < 40; ++i) {
        own.system.now += i == 30 ? 3'000'000 : 20'000;
        tavrenio::PortWriteX(0x378, 0, values[i % std::size(values)]);
        for (VirtualMotorWindow *window : windows)
            frame(*window);
        if (i == 5 || i == 15) {
            for (const platform::OutputConfig &config :
                 {driver, halves, platform::OutputConfig{}}) {
                back.setOutputConfig(config);
                frame(back);
            }
        }
        if (i % 10 != 9)
            continue;
        for (VirtualMotorWindow *window : {&told, &back}) {
            QCOMPARE(window->findChild<TextLines *>()->text(),
                     today.findChild<TextLines *>()->text());
            for (const char *label : {"legend", "warning", "note"})
                QCOMPARE(labelText(*window, label), labelText(today, label));
            QVERIFY2(drawnWhole(*window) == drawnWhole(today), qPrintable(QString::number(i)));
        }
    }
    QCOMPARE(labelText(back, "legend"),
             QStringLiteral("Bobine colorate: percorse da corrente. Freccia bianca: il campo. "
                            "Segno giallo: l'albero (200 passi al giro, orario = avanti)."));
}

void TestVirtualMotor::partsDrawnAnewForAnotherOutput()
{
    // The lamps, the diagram and the picture keep what they drew once: told a STEP/DIR driver they
    // look as parts made for it, and told the coils again as they did.
    struct Parts
    {
        explicit Parts(bool driver)
        {
            lamps.resize(lamps.sizeHint());
            diagram.resize(diagram.sizeHint());
            picture.resize(190, 190);
            show(driver);
            // Shown: a widget never shown is resized again at each grab, which drops what it
            // kept.
            for (QWidget *part : std::initializer_list<QWidget *>{&lamps, &diagram, &picture}) {
                part->show();
                (void)QTest::qWaitForWindowExposed(part);
            }
        }
        void show(bool driver)
        {
            const motorview::LineLooks looks =
                motorview::lineLooks(driver ? stepDirConfig() : platform::OutputConfig{});
            lamps.setLineLooks(looks);
            lamps.setValue(0x378, 0x07);
            diagram.setLineLooks(looks);
            diagram.setWrites(nullptr, 1'000'000, 0x07);
            picture.setDriver(driver);
            if (driver)
                picture.setDriverState(true, 0.0);
            else
                picture.setState(0x01, 0, 0.0);
        }
        std::vector<QImage> drawn()
        {
            return {drawnWhole(lamps), drawnWhole(diagram), drawnWhole(picture)};
        }
        DataLamps lamps;
        TimingDiagram diagram;
        MotorPicture picture;
    };
    Parts coils(false);
    Parts driver(true);
    Parts both(false);
    const std::vector<QImage> before = both.drawn();
    QVERIFY(before == coils.drawn());
    both.show(true);
    const std::vector<QImage> shown = both.drawn();
    const std::vector<QImage> expected = driver.drawn();
    for (std::size_t part = 0; part < before.size(); ++part) {
        QVERIFY2(shown[part] == expected[part], qPrintable(QString::number(part)));
        QVERIFY(shown[part] != before[part]);
    }
    both.show(false);
    QVERIFY(both.drawn() == before);
}

void TestVirtualMotor::halfStepsTurnTheShaftByHalfSteps()
{
    // The eight patterns of half stepping, written every 10 ms: each turns the shaft by a half
    // step, which the figures count as half steps only in half-step mode. Every other text stays.
    const int walk[] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
    const struct
    {
        const char *name;
        platform::OutputMode mode;
        int stepsPerTurn;
        QString forward, back, speed, turns;
    } cases[] = {
        {"fasi", platform::OutputMode::Phases, 200, "Passi: 8", "Passi: 10", "Velocità: 50 passi/s",
         "       (15,0 giri/min)"},
        {"mezzi passi", platform::OutputMode::HalfSteps, 200, "Mezzi passi: 16", "Mezzi passi: 20",
         "Velocità: 100 mezzi passi/s", "       (15,0 giri/min)"},
        {"mezzi passi, 28BYJ-48", platform::OutputMode::HalfSteps, 2048, "Mezzi passi: 16",
         "Mezzi passi: 20", "Velocità: 100 mezzi passi/s", "       (1,5 giri/min)"},
    };
    for (const auto &c : cases) {
        OwnClockMotor own(m_folder.path().toStdString());
        VirtualMotorWindow &motor = *own.motor;
        platform::OutputConfig config;
        config.mode = c.mode;
        config.stepsPerTurn = c.stepsPerTurn;
        motor.setOutputConfig(config);
        QVERIFY2(
            labelText(motor, "legend")
                .endsWith(
                    QStringLiteral("(%1 passi al giro, orario = avanti).").arg(c.stepsPerTurn)),
            c.name);
        const double halfStep = 360.0 / (2 * c.stepsPerTurn);
        const auto shaftAt = [&](int halfSteps) {
            const QString expected =
                QStringLiteral("Albero: %1°").arg(italian(halfSteps * halfStep, 1));
            QVERIFY2(figure(motor, "Albero: ") == expected,
                     qPrintable(QStringLiteral("%1: %2, not %3")
                                    .arg(c.name, figure(motor, "Albero: "), expected)));
        };
        // The first pattern aligns the rotor; then a half step a pattern.
        for (int k = 0; k <= 16; ++k) {
            own.system.now += 10'000;
            tavrenio::PortWriteX(0x378, 0, walk[k % 8]);
            motor.poll();
            shaftAt(k);
        }
        QCOMPARE(motor.model().position(), std::int64_t(16));
        QCOMPARE(figure(motor, "Passi: ") + figure(motor, "Mezzi passi: "), c.forward);
        QCOMPARE(figure(motor, "Velocità: "), c.speed);
        QCOMPARE(figure(motor, "       ("), c.turns);
        QCOMPARE(figure(motor, "Periodo di fase: "), QStringLiteral("Periodo di fase: 10,00 ms"));
        QCOMPARE(figure(motor, "Verso: "), QStringLiteral("Verso: avanti (orario)"));
        for (int k = 15; k >= 12; --k) {
            own.system.now += 10'000;
            tavrenio::PortWriteX(0x378, 0, walk[k % 8]);
            motor.poll();
            shaftAt(k);
        }
        QCOMPARE(figure(motor, "Passi: ") + figure(motor, "Mezzi passi: "), c.back);
        QCOMPARE(figure(motor, "Verso: "), QStringLiteral("Verso: indietro (antiorario)"));
        QCOMPARE(figure(motor, "Salti di 180°: "), QStringLiteral("Salti di 180°: 0"));
    }
}

void TestVirtualMotor::stepDirTurnsOnTheRisingEdgesOfStep()
{
    // N steps forward (DIR high), then M back, as the output stage writes them: DIR in a write of
    // its own, then STEP high for 5 µs and low, a step every 2 ms.
    const struct
    {
        int forward;
        int back;
        int stepsPerTurn;
        QString shaft;
        QString turns;
    } cases[] = {{30, 12, 200, "Albero: 32,4°", "       (150,0 giri/min)"},
                 {5, 9, 200, "Albero: 352,8°", "       (150,0 giri/min)"},
                 {16, 0, 3200, "Albero: 1,8°", "       (9,4 giri/min)"}};
    for (const auto &c : cases) {
        OwnClockMotor own(m_folder.path().toStdString());
        VirtualMotorWindow &motor = *own.motor;
        platform::OutputConfig config = stepDirConfig();
        config.stepsPerTurn = c.stepsPerTurn;
        motor.setOutputConfig(config);
        const auto steps = [&](int count, std::uint8_t dir) {
            own.system.now += 5;
            tavrenio::PortWriteX(0x378, 0, dir);
            for (int i = 0; i < count; ++i) {
                own.system.now += 5;
                tavrenio::PortWriteX(0x378, 0, dir | 0x01);
                own.system.now += 5;
                tavrenio::PortWriteX(0x378, 0, dir);
                own.system.now += 1990;
                if (i % 7 == 0)
                    motor.poll(); // the window looks at the port now and then
            }
        };
        steps(c.forward, 0x02);
        steps(c.back, 0x00);
        motor.poll();
        const motormodel::StepDirMotor &driver = motor.stepDir();
        QCOMPARE(driver.steps(), std::uint64_t(c.forward + c.back));
        QCOMPARE(driver.position(), std::int64_t(c.forward - c.back));
        QCOMPARE(driver.earlyEdges(), std::uint64_t(0));
        QCOMPARE(motor.model().halfStepsMoved(), std::uint64_t(0));
        QCOMPARE(figure(motor, "Passi: "), QStringLiteral("Passi: %1").arg(c.forward + c.back));
        QCOMPARE(figure(motor, "Albero: "), c.shaft);
        QCOMPARE(figure(motor, "Verso: "), c.back ? QStringLiteral("Verso: indietro (antiorario)")
                                                  : QStringLiteral("Verso: avanti (orario)"));
        QCOMPARE(figure(motor, "Velocità: "), QStringLiteral("Velocità: 500 passi/s"));
        QCOMPARE(figure(motor, "       ("), c.turns);
        QCOMPARE(figure(motor, "Periodo di fase: "), QStringLiteral("Periodo di fase: 2,00 ms"));
        QCOMPARE(figure(motor, "Fronti in anticipo: "), QStringLiteral("Fronti in anticipo: 0"));
        QCOMPARE(labelText(motor, "warning"), QString());
        QVERIFY(labelText(motor, "legend")
                    .contains(QStringLiteral(
                                  "(%1 passi al giro, uno per fronte di salita di STEP; DIR alto = "
                                  "avanti = orario)")
                                  .arg(c.stepsPerTurn)));
    }

    // The lamps and the diagram name the driver's lines, and the unused ones as data lines.
    const struct
    {
        platform::StepDirLines lines;
        QStringList lamps;
        QStringList rows;
    } named[] = {
        {{0, 1, 2, true},
         {"STEP", "DIR", "EN", "", "", "", "", ""},
         {"STEP", "DIR", "EN", "D3", "D4", "D5", "D6", "D7"}},
        {{5, 3, platform::NoLine, true},
         {"", "", "", "DIR", "", "STEP", "", ""},
         {"D0", "D1", "D2", "DIR", "D4", "STEP", "D6", "D7"}},
    };
    OwnClockMotor own(m_folder.path().toStdString());
    for (const auto &n : named) {
        platform::OutputConfig config = stepDirConfig();
        config.lines = n.lines;
        own.motor->setOutputConfig(config);
        QStringList lamps;
        for (const motorview::LineLook &look : own.motor->findChild<DataLamps *>()->lineLooks())
            lamps << look.name;
        QStringList rows;
        for (const motorview::LineLook &look : own.motor->findChild<TimingDiagram *>()->lineLooks())
            rows << look.label;
        QCOMPARE(lamps, n.lamps);
        QCOMPARE(rows, n.rows);
    }
}

void TestVirtualMotor::stepDirDriverLetsGoWhenDisabled()
{
    const QString disabled = QStringLiteral("Driver disabilitato (EN): il rotore è libero.");
    const struct
    {
        int enable;
        bool activeLow;
        std::uint8_t value;
        bool enabled;
        QString note;
    } cases[] = {
        {2, true, 0x04, false, disabled},
        {2, false, 0x00, false, disabled},
        {2, true, 0x00, true,
         "Motore fermo con il driver abilitato: un motore vero assorbe corrente e si scalda. "
         "\"Azzera porta\" disabilita il driver (EN)."},
        {2, false, 0x04, true,
         "Motore fermo con il driver abilitato: un motore vero assorbe corrente e si scalda. "
         "\"Azzera porta\" disabilita il driver (EN)."},
        {platform::NoLine, true, 0xFC, true,
         "Motore fermo con il driver abilitato (senza linea EN, sempre): un motore vero "
         "assorbe corrente e si scalda."},
    };
    const QColor lit(40, 160, 40); // the driver's block, enabled
    for (const auto &c : cases) {
        OwnClockMotor own(m_folder.path().toStdString());
        VirtualMotorWindow &motor = *own.motor;
        motor.setOutputConfig(stepDirConfig(c.enable, c.activeLow));
        QVERIFY(QTest::qWaitForWindowExposed(&motor));
        own.system.now += 10'000;
        tavrenio::PortWriteX(0x378, 0, c.value);
        own.system.now += 1'000'000;
        motor.poll();
        QCOMPARE(motor.stepDir().enabled(), c.enabled);
        QCOMPARE(labelText(motor, "note"), c.note);
        auto *picture = motor.findChild<MotorPicture *>();
        QCOMPARE(columnsWith(drawnWhole(*picture), lit, 1).isEmpty(), !c.enabled);

        // A rising edge: no step while disabled, and it is shown as a fault.
        tavrenio::PortWriteX(0x378, 0, c.value | 0x01);
        own.system.now += 10;
        tavrenio::PortWriteX(0x378, 0, c.value);
        motor.poll();
        QCOMPARE(motor.stepDir().steps(), std::uint64_t(c.enabled ? 1 : 0));
        QCOMPARE(motor.stepDir().earlyEdges(), std::uint64_t(c.enabled ? 0 : 1));
        QCOMPARE(labelText(motor, "warning").isEmpty(), c.enabled);
    }

    // Pulses that the whole microseconds of their stamps prove shorter than the driver's steplen,
    // and pulses that might be long enough.
    const struct
    {
        std::int64_t stepHighNs;
        std::uint64_t high; // µs between the stamps
        std::uint64_t early;
    } pulses[] = {{5000, 0, 1}, {5000, 3, 1}, {5000, 4, 1}, {5000, 5, 0}, {5000, 20, 0},
                  {1900, 0, 1}, {1900, 1, 0}, {1000, 0, 1}, {1000, 1, 0}};
    for (const auto &pulse : pulses) {
        OwnClockMotor own(m_folder.path().toStdString());
        VirtualMotorWindow &motor = *own.motor;
        platform::OutputConfig config = stepDirConfig();
        config.timing.stepHighNs = pulse.stepHighNs;
        motor.setOutputConfig(config);
        own.system.now += 10'000;
        tavrenio::PortWriteX(0x378, 0, 0x01);
        own.system.now += pulse.high;
        tavrenio::PortWriteX(0x378, 0, 0x00);
        motor.poll();
        const QString which =
            QStringLiteral("%1 µs for %2 ns").arg(pulse.high).arg(pulse.stepHighNs);
        QCOMPARE(motor.stepDir().steps(), std::uint64_t(1));
        QVERIFY2(motor.stepDir().earlyEdges() == pulse.early, qPrintable(which));
        QCOMPARE(figure(motor, "Fronti in anticipo: "),
                 QStringLiteral("Fronti in anticipo: %1").arg(pulse.early));
        QCOMPARE(labelText(motor, "warning").startsWith("Fronte in anticipo"), pulse.early > 0);
        own.system.now += 3'000'000;
        motor.poll();
        QCOMPARE(labelText(motor, "warning"), QString());
    }
}

void TestVirtualMotor::stepDirDrawnPieceByPieceLooksAsDrawnWhole()
{
    // A STEP/DIR driver stepped both ways, enabled and disabled at uneven moments, a frame after
    // each look at the port: what the frames leave on screen equals each part drawn whole.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    motor.setOutputConfig(stepDirConfig());
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    QWidget *const parts[] = {motor.findChild<TimingDiagram *>(), motor.findChild<DataLamps *>(),
                              motor.findChild<MotorPicture *>(), motor.findChild<TextLines *>()};
    std::uint8_t lines = 0;
    for (int i = 0; i < 400; ++i) {
        const int pick = i * 7919 % 31;
        if (pick == 0)
            lines ^= 0x04; // EN
        else if (pick < 4)
            lines ^= 0x02; // DIR
        own.system.now += 1'000 + std::uint64_t(i * 104'729 % 30'000);
        tavrenio::PortWriteX(0x378, 0, lines);
        own.system.now += 5;
        tavrenio::PortWriteX(0x378, 0, lines | 0x01);
        own.system.now += 5;
        tavrenio::PortWriteX(0x378, 0, lines);
        motor.poll(i % 6 == 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (i % 25 != 24)
            continue;
        for (QWidget *part : parts) {
            QVERIFY(part);
            QVERIFY2(onScreen(motor, *part) == drawnWhole(*part),
                     qPrintable(QStringLiteral("%1 after step %2")
                                    .arg(part->metaObject()->className())
                                    .arg(i)));
        }
    }
    QVERIFY(motor.stepDir().steps() > 100);
    QVERIFY(motor.stepDir().earlyEdges() > 10); // steps while disabled
}

void TestVirtualMotor::aPulseOfMicrosecondsShowsInTheDiagram()
{
    // One pulse of 3 µs on STEP, in a span of 4 s: a column of the diagram stands for some 13 ms,
    // and the pulse still fills one from low to high, on screen and drawn whole, as it scrolls.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    motor.setOutputConfig(stepDirConfig());
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    auto *diagram = motor.findChild<TimingDiagram *>();
    const QColor step = diagram->lineLooks()[0].trace;
    own.system.now += 5'000'000;
    frame(motor);
    QCOMPARE(columnsWith(drawnWhole(*diagram), step, 4), QList<int>{});

    own.system.now += 1'000;
    tavrenio::PortWriteX(0x378, 0, 0x01);
    own.system.now += 3;
    tavrenio::PortWriteX(0x378, 0, 0x00);
    QList<int> last;
    for (const std::uint64_t later : {0, 20'000, 1'000'000, 2'900'000}) {
        own.system.now += later;
        frame(motor);
        const QList<int> whole = columnsWith(drawnWhole(*diagram), step, 8);
        QCOMPARE(whole.size(), 1);
        QCOMPARE(columnsWith(onScreen(motor, *diagram), step, 8), whole);
        if (!last.isEmpty())
            QVERIFY(whole[0] <= last[0]);
        last = whole;
    }
    QVERIFY(last[0] < diagram->width() / 2);
}

void TestVirtualMotor::timeBeforeTheOldestWriteHeldStaysBlank()
{
    // D4 high from the start, then a second of writes more than the port keeps: what the lines
    // did before the oldest write held is not known, and no trace is drawn there.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    own.system.now += 1'000;
    tavrenio::PortWriteX(0x378, 0, 0x10);
    own.system.now += 3'000'000;
    frame(motor);
    for (int i = 0; i < 20'000; ++i) {
        own.system.now += 50;
        tavrenio::PortWriteX(0x378, 0, 0x10 | (i & 1));
    }
    frame(motor);
    auto *diagram = motor.findChild<TimingDiagram *>();
    const QColor plain(90, 210, 90); // the traces of D4 to D7
    const QList<int> traced = columnsWith(drawnWhole(*diagram), plain, 1);
    QVERIFY(!traced.isEmpty());
    // The oldest write held came some 3.2 s into the span of 4.
    QVERIFY2(traced.first() > diagram->width() * 3 / 4 - 20,
             qPrintable(QString::number(traced.first())));
    QVERIFY(traced.last() > diagram->width() - 10);
}

namespace {

// The program as main.cpp starts it on the virtual port, its settings file beside it holding
// `ini` (Windows-1252, as on disk), the driver's trace to the nanosecond in memory, the write
// history that the motor window reads on the system's clock.
struct PanelFromSettings
{
    PanelFromSettings(const QString &folder, const QByteArray &ini,
                      const std::string &driverKeys = {})
        : tracePath(folder.toStdString() + "/trace.txt")
    {
        QFile file(folder + QStringLiteral("/moradel.INI"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(ini);
        file.close();
        system.folders.insert(folder.toStdString());
        system.executable = folder.toStdString() + "/moradel";
        system.files[folder.toStdString() + "/tavrenio.sys"] =
            "port = virtual\ntrace = " + tracePath + "\ntracens = yes\n" + driverKeys;
        host = std::make_unique<platform::LinuxHost>(system);
        host->setLineNames(platform::LineNames(
            settings::LoadOutputSettings(settings::SettingsLocation(system.executable)).config));
        tavrenio::initialization(*host);
        main = std::make_unique<TMain>(*host);
        main->report().setPresenter([this](const QString &text) { reports << text; });
        main->show();
        motor = VirtualMotorWindow::openAtStartUp(*host, *main, main->outputConfig());
    }
    ~PanelFromSettings()
    {
        motor.reset();
        main.reset();
        tavrenio::finalization();
    }
    PanelFromSettings(const PanelFromSettings &) = delete;
    PanelFromSettings &operator=(const PanelFromSettings &) = delete;

    template<typename Widget>
    Widget *widget(const char *name) const
    {
        return main->findChild<Widget *>(QLatin1String(name));
    }

    // A run from "&Avvia" for `ms` milliseconds, then "&STOP"; `during` now and then meanwhile.
    void run(int ms, const std::function<void()> &during = {})
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, main.get(), [&] {
            if (elapsed.elapsed() < ms) {
                if (during)
                    during();
                return;
            }
            watch.stop();
            widget<QPushButton>("BitBtn3")->click();
        });
        watch.start(40);
        widget<QCheckBox>("CheckBox1")->click();
        widget<QPushButton>("BitBtn1")->click(); // returns when the run has ended
    }

    struct Write
    {
        std::int64_t ns;
        std::uint32_t value;
    };
    // The data port's writes in the driver's trace, from `from` on.
    std::vector<Write> trace(std::size_t from = 0) const
    {
        std::vector<Write> writes;
        const std::string &text = system.files.at(tracePath);
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            unsigned long long micro = 0, nano = 0;
            unsigned port = 0, width = 0, value = 0;
            if (std::sscanf(line.c_str(), "%llu.%3llu %x %u %x", &micro, &nano, &port, &width,
                            &value) == 5 &&
                port == 0x378)
                writes.push_back({std::int64_t(micro * 1000 + nano), value});
        }
        writes.erase(writes.begin(),
                     writes.begin() + std::ptrdiff_t(std::min(from, writes.size())));
        return writes;
    }

    struct RealClock : support::FakeLinuxSystem
    {
        std::uint64_t monotonicMicroseconds() noexcept override
        {
            return std::uint64_t(platform::monotonicNs() / 1000);
        }
    };
    RealClock system;
    std::string tracePath;
    std::unique_ptr<platform::LinuxHost> host;
    std::unique_ptr<TMain> main;
    std::unique_ptr<VirtualMotorWindow> motor;
    QStringList reports;
};

// The shortest of each interval a STEP/DIR driver needs, as the trace shows them.
struct Shortest
{
    std::int64_t high = INT64_MAX, low = INT64_MAX, setup = INT64_MAX, hold = INT64_MAX;
    std::uint64_t rising = 0;
    std::int64_t firstRise = 0, lastRise = 0;
};

Shortest shortestIntervals(const std::vector<PanelFromSettings::Write> &writes, int step, int dir)
{
    Shortest s;
    bool stepHigh = false, dirHigh = false, known = false;
    std::int64_t rose = 0, fell = INT64_MIN / 2, dirChanged = INT64_MIN / 2;
    for (const auto &w : writes) {
        const bool newStep = (w.value >> step) & 1, newDir = (w.value >> dir) & 1;
        if (known && newDir != dirHigh) {
            s.hold = std::min(s.hold, w.ns - fell);
            dirChanged = w.ns;
        }
        if (known && newStep && !stepHigh) {
            s.low = std::min(s.low, w.ns - fell);
            s.setup = std::min(s.setup, w.ns - dirChanged);
            rose = w.ns;
            if (s.rising++ == 0)
                s.firstRise = w.ns;
            s.lastRise = w.ns;
        }
        if (known && !newStep && stepHigh) {
            s.high = std::min(s.high, w.ns - rose);
            fell = w.ns;
        }
        stepHigh = newStep;
        dirHigh = newDir;
        known = true;
    }
    return s;
}

} // namespace

// An A4988 on D0 to D2 at a unit of 200 us, at a delay of 1 (5000 steps a second) and two slower
// speeds, "Inverti moto" clicked now and then: in the driver's own trace, no pulse, space, set-up
// or hold is shorter than the driver's, no step is rogue, and the motor window counts every
// rising edge.
void TestVirtualMotor::stepDirFromTheSettingsFileKeepsTheDriversTimes()
{
    PanelFromSettings rig(m_folder.path(), "[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\n"
                                           "dir = D1\r\nenable = D2\r\nenable attivo = basso\r\n"
                                           "driver = a4988\r\nunit\xE0 = 200\r\n");
    const platform::OutputConfig &config = rig.main->outputConfig();
    QCOMPARE(config.mode, platform::OutputMode::StepDir);
    QCOMPARE(config.unitMicroseconds, 200);
    QCOMPARE(rig.main->pump.unitNs(), std::int64_t(200'000));
    QCOMPARE(rig.widget<QLineEdit>("Edit7")->toolTip(),
             QStringLiteral("Tempo di ritardo corrente in unità di 200 µs"));
    QVERIFY(rig.motor);
    QCOMPARE(rig.motor->outputConfig(), config);

    const struct
    {
        const char *delay;
        int ms;
    } speeds[] = {{"1", 10000}, {"3", 1200}, {"10", 1200}};
    motormodel::StepDirModel driver(config);
    std::size_t seen = 0;
    for (const auto &speed : speeds) {
        rig.main->Edit7.setText(speed.delay);
        QElapsedTimer sinceInverti;
        sinceInverti.start();
        rig.run(speed.ms, [&] {
            if (sinceInverti.elapsed() >= 300) {
                rig.widget<QCheckBox>("CheckBox2")->click();
                sinceInverti.restart();
            }
        });
        const auto writes = rig.trace(seen);
        seen += writes.size();
        for (const auto &w : writes)
            driver.apply(std::uint8_t(w.value), w.ns);
        const Shortest s = shortestIntervals(writes, config.lines.step, config.lines.dir);
        const double period =
            s.rising > 1 ? double(s.lastRise - s.firstRise) / double(s.rising - 1) / 1000 : 0;
        qInfo("Edit7 %s at 200 us: %" PRIu64 " steps, mean period %.1f us (set %d us); shortest "
              "high %" PRId64 " ns (%" PRId64 "), low %" PRId64 " (%" PRId64 "), set-up %" PRId64
              " (%" PRId64 "), hold %" PRId64 " (%" PRId64 ")",
              speed.delay, s.rising, period, 200 * std::atoi(speed.delay), s.high,
              config.timing.stepHighNs, s.low, config.timing.stepLowNs, s.setup,
              config.timing.dirSetupNs, s.hold, config.timing.dirHoldNs);
        QVERIFY(s.rising > 10);
        QVERIFY(s.high >= config.timing.stepHighNs);
        QVERIFY(s.low >= config.timing.stepLowNs);
        QVERIFY(s.setup >= config.timing.dirSetupNs);
        QVERIFY(s.hold >= config.timing.dirHoldNs);
    }
    const motormodel::StepDirModel::Faults &faults = driver.faults();
    QCOMPARE(faults.total(), std::uint64_t(0));
    QCOMPARE(driver.steps(), driver.risingEdges());
    rig.motor->poll();
    QCOMPARE(rig.motor->stepDir().steps(), driver.risingEdges());
    QCOMPARE(rig.motor->stepDir().position(), driver.position());
    QCOMPARE(rig.motor->stepDir().earlyEdges(), std::uint64_t(0));
    QVERIFY(rig.reports.isEmpty());
}

// Half steps with the phases 01 02 04 08: the port gets the eight patterns in order, each a half
// step of the motor window's rotor.
void TestVirtualMotor::halfStepsFromTheSettingsFileWalkTheEightPatterns()
{
    PanelFromSettings rig(m_folder.path(), "[Uscita]\r\nmodo = mezzi passi\r\n");
    QCOMPARE(rig.main->outputConfig().mode, platform::OutputMode::HalfSteps);
    QCOMPARE(rig.widget<QLineEdit>("Edit7")->toolTip(),
             QStringLiteral("Tempo di ritardo corrente in ms"));
    rig.main->Edit1.setText("01");
    rig.main->Edit2.setText("02");
    rig.main->Edit3.setText("04");
    rig.main->Edit4.setText("08");
    rig.main->Edit7.setText("2");
    std::size_t beforeStop = 0;
    std::int64_t positionBeforeStop = 0;
    rig.run(600, [&] {
        rig.motor->poll();
        beforeStop = rig.trace().size();
        positionBeforeStop = rig.motor->model().position();
    });
    const auto writes = rig.trace();
    const std::uint32_t walk[] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
    std::size_t k = 0;
    for (; k < writes.size() && writes[k].value != 0; ++k)
        QCOMPARE(writes[k].value, walk[k % 8]);
    QVERIFY2(k >= 100, qPrintable(QString::number(k)));
    // "&STOP" writes 0; the run may write one more phase on its way out.
    QVERIFY(writes.size() == k + 1 || writes.size() == k + 2);
    if (writes.size() == k + 2)
        QCOMPARE(writes[k + 1].value, walk[k % 8]);
    // The first pattern aligns the rotor, each other one turns it by a half step.
    QVERIFY(beforeStop > 0);
    QCOMPARE(positionBeforeStop, std::int64_t(beforeStop) - 1);
    QVERIFY(rig.reports.isEmpty());
}

void TestVirtualMotor::aWrongSectionIsShownOnceAndMovesNothing()
{
    const struct
    {
        const char *name;
        QByteArray ini;
        const char *first; // how the report begins
    } rigs[] = {
        {"a STEP/DIR board with a line that is no line",
         "[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D9\r\n",
         "[Uscita] dir: valore \"D9\" non valido"},
        {"a ramp that is no number", "[Motore]\r\naccelerazione = abc\r\narresto = lento\r\n",
         "[Motore] accelerazione: valore \"abc\" non valido"},
        {"a key misspelt after a byte-order mark",
         "\xEF\xBB\xBF[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\n"
         "[Motore]\r\nvelocit\xC3\xA0 inziale = 200\r\n",
         "[Motore] velocit\u00E0 inziale: chiave sconosciuta"},
    };
    for (const auto &rig : rigs) {
        PanelFromSettings panel(m_folder.path(), rig.ini);
        // Not while the window is built: once it shows.
        QVERIFY(panel.reports.isEmpty());
        QTRY_COMPARE(panel.reports.size(), 1);
        QVERIFY2(panel.reports[0].startsWith(QString::fromUtf8(rig.first)),
                 qPrintable(QString::fromUtf8(rig.name) + ": " + panel.reports[0]));
        QVERIFY2(panel.reports[0].endsWith(
                     QStringLiteral("il pannello non muove il motore finché non sono corrette.")),
                 qPrintable(panel.reports[0]));
        const QStatusBar *bar = panel.widget<QStatusBar>("sbBar");
        QVERIFY(bar);
        const QList<QLabel *> texts = bar->findChildren<QLabel *>();
        QVERIFY(std::ranges::any_of(texts, [](const QLabel *text) {
            return text->text().contains(QStringLiteral("Fermo:"));
        }));
        QTest::qWait(50);
        QCOMPARE(panel.reports.size(), 1);

        // "&Avvia", "+" and "-" write nothing and say why; "Azzera porta" still writes its 0.
        panel.main->Edit1.setText("01");
        panel.main->Edit2.setText("02");
        panel.main->Edit3.setText("04");
        panel.main->Edit4.setText("08");
        panel.main->Edit7.setText("5");
        panel.main->Edit8.setText("20");
        panel.run(100);
        panel.widget<QPushButton>("Button3")->click();
        panel.widget<QPushButton>("Button4")->click();
        QCOMPARE(panel.reports.size(), 4);
        for (qsizetype k = 1; k < panel.reports.size(); ++k)
            QVERIFY2(panel.reports[k].contains(QStringLiteral("non muove il motore")),
                     qPrintable(panel.reports[k]));
        panel.widget<QPushButton>("Button2")->click();
        const auto writes = panel.trace();
        QVERIFY(!writes.empty());
        for (const auto &write : writes)
            QCOMPARE(write.value, 0u);
    }
}

void TestVirtualMotor::aLimitSwitchEndsAMoveWhereItTripsAndLetsTheMotorBackAway()
{
    // The virtual machine's forward limit trips 100 steps forward of where the shaft started.
    PanelFromSettings panel(m_folder.path(),
                            "[Ingressi]\r\nfinecorsa avanti = S5\r\nfinecorsa indietro = S4\r\n",
                            "finecorsa avanti = S5 100\nfinecorsa indietro = S4 -100\n");
    QTest::qWait(50);
    QVERIFY2(panel.reports.isEmpty(), qPrintable(panel.reports.join('\n')));
    panel.main->Edit1.setText("01");
    panel.main->Edit2.setText("02");
    panel.main->Edit3.setText("04");
    panel.main->Edit4.setText("08");
    panel.main->Edit5.setText("1");
    panel.main->Edit8.setText("300");
    const auto phasesOf = [](const std::vector<PanelFromSettings::Write> &writes) {
        std::size_t phases = 0;
        for (const auto &write : writes)
            phases += write.value != 0;
        return phases;
    };

    // "+" of 300 ends at the switch, with the rest written and one box.
    panel.widget<QPushButton>("Button3")->click();
    QTRY_COMPARE(panel.reports.size(), 1);
    QCOMPARE(panel.reports[0], QStringLiteral("Finecorsa avanti: motore fermato."));
    auto writes = panel.trace();
    QVERIFY(!writes.empty());
    QCOMPARE(writes.back().value, 0u);
    const std::size_t forward = phasesOf(writes);
    QVERIFY2(forward >= 100 && forward <= 101, qPrintable(QString::number(forward)));

    // Towards it again: refused, nothing written.
    panel.widget<QPushButton>("Button3")->click();
    QTRY_COMPARE(panel.reports.size(), 2);
    QCOMPARE(panel.trace().size(), writes.size());

    // Away from it: allowed, until the backward limit 200 steps back.
    panel.widget<QPushButton>("Button4")->click();
    QTRY_COMPARE(panel.reports.size(), 3);
    QCOMPARE(panel.reports[2], QStringLiteral("Finecorsa indietro: motore fermato."));
    const auto back = panel.trace(writes.size());
    const std::size_t backward = phasesOf(back);
    QVERIFY2(backward >= 199 && backward <= 202, qPrintable(QString::number(backward)));
    QCOMPARE(back.back().value, 0u);
}

void TestVirtualMotor::theEmergencyButtonHoldsEveryMotionUntilReleasedAndAcknowledged()
{
    PanelFromSettings panel(m_folder.path(), "[Ingressi]\r\nemergenza = S6\r\nhome = S3\r\n",
                            "emergenza = S6\nhome = S3 0\n");
    panel.motor->addSwitches(
        panel.main->motorPanel(), panel.main->report(),
        [&panel](bool pressed) { panel.host->pressVirtualEmergency(pressed); });
    auto *switches = panel.motor->findChild<QWidget *>(QStringLiteral("switches"));
    QVERIFY(switches);
    auto *button = switches->findChild<QPushButton *>(QStringLiteral("emergency"));
    QVERIFY(button);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).remove('&'),
             QStringLiteral("Emergenza"));
    for (const char *lamp : {"switch2", "switch3"}) {
        auto *widget = switches->findChild<QWidget *>(QLatin1String(lamp));
        QVERIFY(widget && !widget->accessibleName().isEmpty());
    }
    panel.main->Edit1.setText("01");
    panel.main->Edit2.setText("02");
    panel.main->Edit3.setText("04");
    panel.main->Edit4.setText("08");
    panel.main->Edit5.setText("1");
    panel.main->Edit8.setText("20");
    const QStatusBar *bar = panel.widget<QStatusBar>("sbBar");
    const auto barSays = [bar](const QString &words) {
        const QList<QLabel *> texts = bar->findChildren<QLabel *>();
        return std::ranges::any_of(
            texts, [&](const QLabel *text) { return text->text().contains(words); });
    };

    button->click(); // pressed: the status bar says so, and "+" moves nothing
    QTRY_VERIFY(barSays(QStringLiteral("Emergenza")));
    const std::size_t before = panel.trace().size();
    panel.widget<QPushButton>("Button3")->click();
    QTRY_COMPARE(panel.reports.size(), 1);
    QVERIFY2(panel.reports[0].startsWith(QStringLiteral("Emergenza")),
             qPrintable(panel.reports[0]));
    QCOMPARE(panel.trace().size(), before);

    button->click(); // released, but not yet acknowledged
    QTest::qWait(100);
    panel.widget<QPushButton>("Button3")->click();
    QTRY_COMPARE(panel.reports.size(), 2);
    QCOMPARE(panel.trace().size(), before);

    panel.widget<QPushButton>("Button2")->click(); // "Azzera porta"
    QTest::qWait(100);
    panel.widget<QPushButton>("Button3")->click();
    QTRY_VERIFY(panel.trace().size() >= before + 20);
    QCOMPARE(panel.reports.size(), 2);
}

void TestVirtualMotor::lostStepsShownInPhasesAndStepDir()
{
    // The same steps through the port, as the field's phases (a full step a pattern, or a half
    // step in half-step mode) and as STEP's rising edges: the figures count the lost steps, the
    // note says why, and the shaft stays behind by them.
    using platform::OutputMode;
    for (const OutputMode mode : {OutputMode::Phases, OutputMode::HalfSteps, OutputMode::StepDir}) {
        const bool stepDir = mode == OutputMode::StepDir;
        const bool halves = mode == OutputMode::HalfSteps;
        const QString lostLabel =
            halves ? QStringLiteral("Mezzi passi persi: ") : QStringLiteral("Passi persi: ");
        for (const lostcases::LostCase &c : lostcases::lostCases()) {
            const QString name = QStringLiteral("%1, %2").arg(
                c.name, stepDir ? "step/dir" : (halves ? "mezzi passi" : "fasi"));
            OwnClockMotor own(m_folder.path().toStdString());
            VirtualMotorWindow &motor = *own.motor;
            if (stepDir) {
                motor.setOutputConfig(stepDirConfig());
            } else if (halves) {
                platform::OutputConfig config;
                config.mode = OutputMode::HalfSteps;
                motor.setOutputConfig(config);
            }
            motor.setMotorLimits(c.pullIn, c.maxAcceleration);
            const bool limited = c.pullIn || c.maxAcceleration;
            const int wave[] = {0x01, 0x02, 0x04, 0x08};
            const int walk[] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
            int phase = 0;
            own.system.now += 1'000'000;
            if (!stepDir)
                tavrenio::PortWriteX(0x378, 0, 0x01); // aligns the rotor
            std::int64_t position = 0;
            double t = double(own.system.now) / 1e6;
            for (const auto &[interval, direction] : c.profile.steps) {
                t += interval;
                const auto at = std::uint64_t(std::llround(t * 1e6));
                position += direction;
                if (stepDir) {
                    const std::uint8_t dir = direction > 0 ? 0x02 : 0x00;
                    own.system.now = at - 20;
                    tavrenio::PortWriteX(0x378, 0, dir);
                    own.system.now = at;
                    tavrenio::PortWriteX(0x378, 0, dir | 0x01);
                    own.system.now = at + 5;
                    tavrenio::PortWriteX(0x378, 0, dir);
                } else {
                    const int count = halves ? 8 : 4;
                    phase = (phase + direction + count) % count;
                    own.system.now = at;
                    tavrenio::PortWriteX(0x378, 0, halves ? walk[phase] : wave[phase]);
                }
                motor.poll(false);
            }
            own.system.now += 10;
            motor.poll();
            const motormodel::LostSteps &model = motor.lostSteps();
            if (c.anyLost)
                QVERIFY2(model.lost() > 0, qPrintable(name));
            else
                QVERIFY2(model.lost() == c.lost,
                         qPrintable(QStringLiteral("%1: %2 lost").arg(name).arg(model.lost())));
            QCOMPARE(figure(motor, lostLabel),
                     limited ? lostLabel + QString::number(model.lost()) : QString());
            const QString note = labelText(motor, "note");
            QString reason = QString::fromStdString(c.reason);
            if (halves)
                reason.replace(QStringLiteral(" passi/s"), QStringLiteral(" mezzi passi/s"));
            QVERIFY2(reason.isEmpty() ? note.isEmpty() || !note.contains("oltre")
                                      : note.startsWith(reason),
                     qPrintable(name + ": " + note));
            const std::int64_t shaft = position - model.behind();
            const int turn = halves ? 400 : 200;
            const double degrees = double(((shaft % turn) + turn) % turn) * 360.0 / turn;
            QVERIFY2(figure(motor, "Albero: ") ==
                         QStringLiteral("Albero: %1°").arg(italian(degrees, 1)),
                     qPrintable(name + ": " + figure(motor, "Albero: ")));
            if (!reason.isEmpty()) {
                // "Azzera porta" (the coils off, the driver's enable inactive) leaves the count
                // and its reason; a double click on the figures resets both.
                tavrenio::PortWriteX(0x378, 0, stepDir ? 0x04 : 0x00);
                own.system.now += 10;
                motor.poll();
                QVERIFY2(labelText(motor, "note").startsWith(reason), qPrintable(name));
                QCOMPARE(figure(motor, lostLabel), lostLabel + QString::number(model.lost()));
                QTest::mouseDClick(motor.findChild<TextLines *>(QStringLiteral("figures")),
                                   Qt::LeftButton);
                QVERIFY2(!labelText(motor, "note").contains("oltre"), qPrintable(name));
                QCOMPARE(figure(motor, lostLabel), lostLabel + QStringLiteral("0"));
            }
        }
    }
}

void TestVirtualMotor::limitsTakenAwayLeaveAPerfectMotor()
{
    // A start far over the pull-in rate, counted with the limits; without them again, the same
    // writes make a perfect motor: every step taken, the figures and their size as without limits.
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    const auto *figures = motor.findChild<TextLines *>(QStringLiteral("figures"));
    const QSize perfectSize = figures->sizeHint();
    const int wave[] = {0x01, 0x02, 0x04, 0x08};
    own.system.now += 1'000'000;
    for (int i = 0; i <= 40; ++i) {
        own.system.now += 1'000;
        tavrenio::PortWriteX(0x378, 0, wave[i % 4]);
    }
    motor.poll();
    const QString perfect = figures->text();
    motor.setMotorLimits(300, 2000);
    // The first write, from the port at rest, is the start's first step: all 40 after it lost.
    QCOMPARE(motor.lostSteps().lost(), std::uint64_t(40));
    QCOMPARE(figure(motor, "Passi persi: "), QStringLiteral("Passi persi: 40"));
    QVERIFY(figures->sizeHint().height() > perfectSize.height());
    motor.setMotorLimits(std::nullopt, std::nullopt);
    QCOMPARE(motor.lostSteps().lost(), std::uint64_t(0));
    QCOMPARE(figures->text(), perfect);
    QCOMPARE(figures->sizeHint(), perfectSize);
    QVERIFY(!labelText(motor, "note").contains(QStringLiteral("oltre")));
}

// Over a thousand steps, each lost: the steps and the lost steps grouped alike. Ctrl+R, the
// figures' menu action, resets the counts; the figures say so in their tooltip and have a name.
void TestVirtualMotor::countsGroupedAlikeAndResetFromTheKeyboard()
{
    OwnClockMotor own(m_folder.path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    motor.setMotorLimits(300, std::nullopt);
    const int wave[] = {0x01, 0x02, 0x04, 0x08};
    own.system.now += 1'000'000;
    for (int i = 0; i <= 1095; ++i) {
        own.system.now += 2'000;
        tavrenio::PortWriteX(0x378, 0, wave[i % 4]);
    }
    motor.poll();
    QCOMPARE(figure(motor, "Passi: "), QStringLiteral("Passi: 1.095"));
    QCOMPARE(figure(motor, "Passi persi: "), QStringLiteral("Passi persi: 1.095"));

    auto *figures = motor.findChild<TextLines *>(QStringLiteral("figures"));
    QAction *reset = motor.resetAction();
    QCOMPARE(reset->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(figures->actions().contains(reset));
    QCOMPARE(figures->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(!figures->accessibleName().isEmpty());
    QVERIFY(figures->toolTip().startsWith(QStringLiteral("Doppio clic o Ctrl+R: azzera")));
    motor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&motor));
    QTest::keyClick(&motor, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(figure(motor, "Passi: "), QStringLiteral("Passi: 0"));
    QCOMPARE(figure(motor, "Passi persi: "), QStringLiteral("Passi persi: 0"));
    QVERIFY(!labelText(motor, "note").contains(QStringLiteral("oltre")));
}

namespace {

constexpr double RampA = 2000;     // steps/s²
constexpr double RampTarget = 500; // steps/s: a delay of 2 at the 1 ms unit

// The time of step n after the first of a start from rest at `a` to `target`, then at it.
double startTime(double a, double target, double n)
{
    const double span = target * target / (2 * a);
    return n <= span ? std::sqrt(2 * n / a) : target / a + (n - span) / target;
}

// The time of step k after the first of a move of `steps` steps from rest to rest at `a` (the
// same down), cruising at `target`: a trapezoid, or a triangle when too short to reach it.
double moveTime(double a, double target, double steps, double k)
{
    const double half = std::min(target * target / (2 * a), steps / 2);
    const double peak = std::sqrt(2 * a * half);
    if (k <= half)
        return std::sqrt(2 * k / a);
    if (k <= steps - half)
        return peak / a + (k - half) / peak;
    return 2 * peak / a + (steps - 2 * half) / peak - std::sqrt(2 * (steps - k) / a);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// A run's step times (ns, on the trace's clock) and the closed form they should follow (s after
// the first step).
struct TimedRun
{
    std::vector<std::int64_t> stepsNs;
    std::function<double(double)> closedForm;
};

// Each step's time from the first write against its run's closed form, over several runs alike:
// for each step, the median of the runs whose closed forms agree there, so that one late wake-up
// of the machine in one run is not taken for the ramp's; after the first ten steps within 2%, the
// first ten within 1 ms once shifted by the run's common lateness (the median of their writes'),
// which leaves the ramp's shape to check: every write after a pause comes a little after its
// deadline, the first one, at the click, does not. A real-time check, so a generous one: the
// exact times are the simulated loop's to prove; here the figures are printed, and on a quiet
// machine they stay within 0.2 ms. Returns a failure's description, or nothing.
QString againstClosedForm(const char *what, const std::vector<TimedRun> &runs)
{
    constexpr std::size_t Early = 10;
    std::vector<double> absolute, lateness, early, late; // µs, µs, µs, relative
    QString failure;
    const auto fail = [&](const QString &text) {
        if (failure.isEmpty())
            failure = QStringLiteral("%1: %2").arg(QLatin1String(what), text);
    };
    std::vector<double> shift; // µs, one a run
    std::size_t longest = 0;
    for (const TimedRun &run : runs) {
        if (run.stepsNs.size() <= Early)
            return QStringLiteral("%1: %2 steps only")
                .arg(QLatin1String(what))
                .arg(run.stepsNs.size());
        longest = std::max(longest, run.stepsNs.size());
        std::vector<double> first;
        for (std::size_t n = 1; n <= Early; ++n) {
            first.push_back(
                (double(run.stepsNs[n] - run.stepsNs[0]) / 1e9 - run.closedForm(double(n))) * 1e6);
            absolute.push_back(std::abs(first.back()));
        }
        lateness.push_back(percentile(first, 0.5));
        shift.push_back(lateness.back());
        // Late by the loop's work, never early: the deadlines come after the first write.
        if (lateness.back() < -1000)
            fail(QStringLiteral("the first steps early by %1 us").arg(-lateness.back(), 0, 'f', 1));
    }
    for (std::size_t n = 1; n < longest; ++n) {
        std::vector<double> errors; // s
        double expected = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const TimedRun &run = runs[r];
            if (n >= run.stepsNs.size())
                continue;
            const double form = run.closedForm(double(n));
            if (errors.empty())
                expected = form;
            else if (std::abs(form - expected) > 1e-9)
                continue;
            errors.push_back(double(run.stepsNs[n] - run.stepsNs[0]) / 1e9 - form -
                             (n <= Early ? shift[r] / 1e6 : 0));
        }
        const double error = percentile(errors, 0.5);
        if (n <= Early) {
            early.push_back(std::abs(error) * 1e6);
            if (std::abs(error) > 1e-3)
                fail(QStringLiteral("step %1 off by %2 us").arg(n).arg(error * 1e6, 0, 'f', 1));
        } else {
            late.push_back(std::abs(error) / expected);
            if (std::abs(error) > 0.02 * expected)
                fail(QStringLiteral("step %1 off by %2 ms, closed form %3 ms")
                         .arg(n)
                         .arg(error * 1e3, 0, 'f', 3)
                         .arg(expected * 1e3, 0, 'f', 3));
        }
    }
    qInfo("%s, %zu runs: steps 1-10 off the closed form from the first write by p50 %.1f us, "
          "max %.1f us (a run's median lateness p50 %.1f us, max %.1f us); the runs' medians, each "
          "run shifted by its median lateness: "
          "p50 %.1f us, max %.1f us (1 ms allowed); after step 10, the runs' medians p50 "
          "%.3f%%, max %.3f%% (2%% allowed)",
          what, runs.size(), percentile(absolute, 0.5), percentile(absolute, 1.0),
          percentile(lateness, 0.5), percentile(lateness, 1.0), percentile(early, 0.5),
          percentile(early, 1.0), 100 * percentile(late, 0.5), 100 * percentile(late, 1.0));
    return failure;
}

// How much later than the run's median lateness its latest step came (s).
double worstLateness(const TimedRun &run)
{
    std::vector<double> errors;
    for (std::size_t n = 1; n < run.stepsNs.size(); ++n)
        errors.push_back(double(run.stepsNs[n] - run.stepsNs[0]) / 1e9 - run.closedForm(double(n)));
    return percentile(errors, 1.0) - percentile(errors, 0.5);
}

// The phases written (not the rest), from the start of `writes` to the first rest.
std::vector<std::int64_t> stepsUntilRest(const std::vector<PanelFromSettings::Write> &writes)
{
    std::vector<std::int64_t> steps;
    for (const auto &w : writes) {
        if (w.value == 0)
            break;
        steps.push_back(w.ns);
    }
    return steps;
}

// The motor's limits from [Motore] to the motor window, as the program hands them at start-up.
void handLimits(PanelFromSettings &rig)
{
    const platform::MotorConfig &limits = rig.main->motorConfig();
    const auto given = [](double value) {
        return value > 0 ? std::optional<double>(value) : std::nullopt;
    };
    rig.motor->setMotorLimits(given(limits.pullInRate), given(limits.maxAcceleration));
}

void setPhases(PanelFromSettings &rig)
{
    rig.main->Edit1.setText("01");
    rig.main->Edit2.setText("02");
    rig.main->Edit3.setText("04");
    rig.main->Edit4.setText("08");
}

} // namespace

// A ramp of 2000 steps/s² from the settings file, on the real window and loop and in the driver's
// own trace: a start from rest to 500 steps/s and a move of 1000 steps follow the closed form of
// constant acceleration, the move writes exactly its steps, and the motor window, told a pull-in
// rate of 200 and an acceleration limit of 3000, loses none of them; the same start without the
// ramp loses steps.
void TestVirtualMotor::rampFromTheSettingsFileFollowsTheClosedFormOnThePort()
{
    const QByteArray limits = "frequenza di avvio = 200\r\naccelerazione massima = 3000\r\n";
    {
        PanelFromSettings rig(m_folder.path(), "[Motore]\r\naccelerazione = 2000\r\n" + limits);
        QCOMPARE(rig.main->motorConfig().acceleration, RampA);
        QVERIFY(rig.motor);
        handLimits(rig);
        QVERIFY(rig.motor->lostSteps().limited());
        setPhases(rig);
        rig.main->Edit7.setText("2");
        // Three starts to the rate, at rest in between.
        std::vector<TimedRun> starts;
        std::size_t seen = 0;
        std::vector<std::uint64_t> lost; // by the window, one a run
        const auto lostSoFar = [&] {
            rig.motor->poll();
            std::uint64_t before = 0;
            for (const std::uint64_t each : lost)
                before += each;
            lost.push_back(rig.motor->lostSteps().lost() - before);
        };
        for (int k = 0; k < 3; ++k) {
            rig.run(300);
            const auto writes = rig.trace(seen);
            seen += writes.size();
            starts.push_back(
                {stepsUntilRest(writes), [](double n) { return startTime(RampA, RampTarget, n); }});
            QTest::qWait(150);
            lostSoFar();
        }
        QVERIFY2(starts[0].stepsNs.size() > 80,
                 qPrintable(QString::number(starts[0].stepsNs.size())));
        const QString startFailure = againstClosedForm("starts from rest", starts);
        QVERIFY2(startFailure.isEmpty(), qPrintable(startFailure));

        // "+" for 1000 steps cruising at a delay of 2, and twice for 200 (whose ramp up is the
        // 1000 steps' one): exactly N steps written each time, and none after.
        rig.main->Edit5.setText("2");
        std::vector<TimedRun> moves;
        for (const int n : {1000, 200, 200}) {
            rig.main->Edit8.setText(std::to_string(n));
            rig.widget<QPushButton>("Button3")->click(); // returns when the move has ended
            QTest::qWait(150);
            const auto writes = rig.trace(seen);
            seen += writes.size();
            QCOMPARE(writes.size(), std::size_t(n));
            std::vector<std::int64_t> stepsNs;
            for (const auto &w : writes) {
                QVERIFY(w.value != 0);
                stepsNs.push_back(w.ns);
            }
            moves.push_back({std::move(stepsNs),
                             [n](double k) { return moveTime(RampA, RampTarget, double(n), k); }});
            lostSoFar();
        }
        const QString moveFailure = againstClosedForm("moves of 1000, 200 and 200 steps", moves);
        QVERIFY2(moveFailure.isEmpty(), qPrintable(moveFailure));

        // No step lost with the ramp. A wake-up of the machine late by a millisecond or more
        // (far beyond the ramp's, see the medians) asks the motor for a jump a real one could not
        // follow either: a run that shows one may lose steps, and is counted, but one run at
        // least must go without, and no run loses a step without one of half a millisecond.
        std::vector<TimedRun> all = starts;
        all.insert(all.end(), moves.begin(), moves.end());
        int clean[2] = {0, 0};
        for (std::size_t r = 0; r < all.size(); ++r) {
            const double hiccup = worstLateness(all[r]);
            qInfo("run %zu (%s): %" PRIu64 " steps lost, the latest step %.3f ms beyond the "
                  "run's median lateness",
                  r, r < 3 ? "start" : "move", lost[r], hiccup * 1e3);
            if (lost[r] == 0)
                ++clean[r < 3 ? 0 : 1];
            else
                QVERIFY2(hiccup > 0.5e-3, qPrintable(QStringLiteral("run %1").arg(r)));
        }
        QVERIFY(clean[0] + clean[1] > 0);
        const std::uint64_t total = rig.motor->lostSteps().lost();
        QCOMPARE(figure(*rig.motor, "Passi persi: "), QStringLiteral("Passi persi: %1").arg(total));
        QVERIFY(rig.reports.isEmpty());
    }

    // The same start, the limits kept, without the ramp: at 500 steps/s from the first step.
    const QString folder = m_folder.path() + QStringLiteral("/senza rampa");
    QVERIFY(QDir().mkpath(folder));
    PanelFromSettings rig(folder, "[Motore]\r\n" + limits);
    QVERIFY(!rig.main->motorConfig().ramped());
    handLimits(rig);
    setPhases(rig);
    rig.main->Edit7.setText("2");
    QString note;
    rig.run(300, [&] {
        rig.motor->poll();
        if (!note.contains(QStringLiteral("oltre")))
            note = labelText(*rig.motor, "note");
    });
    rig.motor->poll();
    const std::uint64_t lost = rig.motor->lostSteps().lost();
    qInfo("the same start without a ramp: %" PRIu64 " of %zu steps lost", lost,
          stepsUntilRest(rig.trace()).size());
    QVERIFY(lost > 0);
    QCOMPARE(figure(*rig.motor, "Passi persi: "), QStringLiteral("Passi persi: %1").arg(lost));
    // At 500 steps/s from rest, more or less as the machine wakes up: over one limit or the other.
    QVERIFY2(note.contains(QStringLiteral("oltre la frequenza di avvio di 200")) ||
                 note.contains(QStringLiteral("oltre l'accelerazione massima di 3000")),
             qPrintable(note));
    QVERIFY(rig.reports.isEmpty());
}

// At a unit of 100 us and a delay of 5, every pause is shorter than a frame of the window: the
// figures still follow the run, and after "&STOP" they say the run's period and rate, not those of
// the stop's writes.
void TestVirtualMotor::figuresFollowARunOfShortPhases()
{
    PanelFromSettings rig(m_folder.path(), "[Uscita]\r\nmodo = mezzi passi\r\nunit\xE0 = 100\r\n");
    QCOMPARE(rig.main->pump.unitNs(), std::int64_t(100'000));
    QVERIFY(rig.motor);
    QVERIFY(QTest::qWaitForWindowExposed(rig.motor.get()));
    setPhases(rig);
    rig.main->Edit7.setText("5"); // 2000 half steps/s
    // The phases' lengths in the driver's trace, for the figures printed: the window shown (its
    // frames drawn as often as the figures) beside the same run with the window closed.
    const auto phases = [&](std::size_t from) {
        const auto writes = rig.trace(from);
        std::vector<double> lengths; // µs
        for (std::size_t k = 1; k < writes.size() && writes[k].value != 0; ++k)
            lengths.push_back(double(writes[k].ns - writes[k - 1].ns) / 1e3);
        qInfo("window %s: %zu phases of 500 us, p50 %.1f us, p99 %.1f us, longest %.1f us, "
              "shortest %.1f us",
              rig.motor->isVisible() ? "shown" : "closed", lengths.size(), percentile(lengths, 0.5),
              percentile(lengths, 0.99), percentile(lengths, 1.0), percentile(lengths, 0.0));
        return writes.size();
    };
    rig.motor->hide();
    rig.run(800);
    const std::size_t closed = rig.trace().size();
    phases(0);
    rig.motor->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.motor.get()));
    QStringList seen;
    const std::int64_t framesBefore = rig.motor->frames();
    rig.run(800, [&] { seen << figure(*rig.motor, "Mezzi passi: "); });
    phases(closed);
    qInfo("%lld frames during the run", static_cast<long long>(rig.motor->frames() - framesBefore));
    QVERIFY2(seen.size() > 5, qPrintable(seen.join(u',')));
    // Half way through the run, the figures have counted steps already.
    QVERIFY2(seen[seen.size() / 2] != QStringLiteral("Mezzi passi: 0"),
             qPrintable(seen.join(u',')));
    QTest::qWait(50);
    rig.motor->poll();
    const auto number = [&](const QString &label, const QString &unit) {
        return QLocale(QLocale::Italian)
            .toDouble(figure(*rig.motor, label).remove(label).remove(unit));
    };
    // A phase paid back after a late one is at least 0.9 of the delay; a late one, late by the
    // machine's wake-up or a frame of the figures: not the stop's 17 us.
    const double period = number(QStringLiteral("Periodo di fase: "), QStringLiteral(" ms"));
    QVERIFY2(period >= 0.45 && period <= 2, qPrintable(figure(*rig.motor, "Periodo di fase: ")));
    const double rate = number(QStringLiteral("Velocità: "), QStringLiteral(" mezzi passi/s"));
    QVERIFY2(std::abs(rate - 2000) < 100, qPrintable(figure(*rig.motor, "Velocità: ")));
    QVERIFY(rig.reports.isEmpty());
}

// The first "+" after start-up, the port at rest, with a ramp at half the motor's acceleration
// limit: no step lost, and no reason given. A wake-up of the machine late by half a millisecond
// asks the motor for more than the ramp does (see the ramp's test): only then may it lose steps.
void TestVirtualMotor::theFirstRampedMoveFromRestLosesNoStep()
{
    PanelFromSettings rig(m_folder.path(), "[Motore]\r\naccelerazione = 1000\r\n"
                                           "accelerazione massima = 2000\r\n");
    QVERIFY(rig.motor);
    handLimits(rig);
    setPhases(rig);
    rig.main->Edit5.setText("2");
    rig.main->Edit8.setText("300");
    rig.widget<QPushButton>("Button3")->click(); // returns when the move has ended
    rig.motor->poll();
    const auto writes = rig.trace();
    QCOMPARE(writes.size(), std::size_t(300));
    TimedRun run{{}, [](double k) { return moveTime(1000, RampTarget, 300, k); }};
    for (const auto &w : writes)
        run.stepsNs.push_back(w.ns);
    const double hiccup = worstLateness(run);
    const std::uint64_t lost = rig.motor->lostSteps().lost();
    qInfo("%" PRIu64 " of 300 steps lost, the latest step %.3f ms beyond the median lateness", lost,
          hiccup * 1e3);
    if (hiccup <= 0.5e-3) {
        QCOMPARE(figure(*rig.motor, "Passi persi: "), QStringLiteral("Passi persi: 0"));
        QVERIFY2(!labelText(*rig.motor, "note").contains(QStringLiteral("oltre")),
                 qPrintable(labelText(*rig.motor, "note")));
    }
}

MORADEL_TEST_MAIN(TestVirtualMotor)
#include "TestVirtualMotor.moc"
