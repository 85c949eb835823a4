// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual motor window: where it goes beside the main window, that it opens only on the
// virtual port, that it follows the port's writes, that the status bar brings it back, that
// what it draws piece by piece looks as if drawn whole, that a long note leaves the lamps whole,
// that its picture drawn from sprites looks as drawn in place, that an export that fails is
// reported in the standard box, that the diagram draws nothing where the writes are lost, and that
// the parts drawn for a STEP/DIR driver are drawn anew for it.
#include "platform/FileIO.h"
#include "platform/OutputConfig.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"
#include "ui/motorview/DataLamps.h"
#include "ui/motorview/MotorPicture.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/TimingDiagram.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <new>
#include <thread>

class TestVirtualMotor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void placedBesideTheMainWindowOnEveryScreen();
    void neverOverTheMainWindowWhereverItIs();
    void opensOnlyWithTheVirtualBackEnd();
    void followsTheWritesAndComesBackByDoubleClick();
    void drawnPieceByPieceLooksAsDrawnWhole();
    void aLongNoteLeavesTheLampsWhole();
    void pictureFromSpritesLooksAsDrawnDirectly();
    void looksAtThePortAsAPauseBegins();
    void exportFailuresAreShownInTheBox();
    void partsDrawnAnewForAnotherOutput();
    void timeBeforeTheOldestWriteHeldStaysBlank();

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

void TestVirtualMotor::opensOnlyWithTheVirtualBackEnd()
{
    const struct
    {
        const char *driverFile;
        bool opens;
    } cases[] = {{"port = virtual\n", true},
                 {"port = virtual\nbase = 278\n", true},
                 {"port = ppdev\nbase = 378\n", false},
                 {"port = direct\nallow = 378-37A\n", false},
                 {"", false}}; // no driver file: the driver does not start
    for (const auto &c : cases) {
        startDriver(c.driverFile);
        const auto motor = VirtualMotorWindow::openAtStartUp(m_port->host(), *m_main);
        QCOMPARE(bool(motor), c.opens);
        if (motor) {
            QVERIFY(motor->isVisible());
            QCOMPARE(motor->windowTitle(), QStringLiteral("Motore virtuale"));
            QVERIFY(!motor->frameGeometry().intersects(m_main->frameGeometry()));
            QVERIFY(m_main->screen()->availableGeometry().contains(motor->frameGeometry()));
            QVERIFY(m_port->host().virtualPortState()->history);
        }
        cleanup();
    }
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

MORADEL_TEST_MAIN(TestVirtualMotor)
#include "TestVirtualMotor.moc"
