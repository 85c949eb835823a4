// SPDX-License-Identifier: GPL-3.0-or-later
// Motion in the real window, on the Linux host's virtual port, with Qt's own event loop and the
// real pause. Timing is generous here: the simulated loop proves the exact behaviour. And the
// motor window's figures during a run, with and without a ramp from the settings file.
#include "port/tavrenio.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class TestMotion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void avviaTurnsTheMotorAndStopEndsTheRun();
    void altSStopsAtOnce();
    void plusShowsTheNewPhase();
    void closeAtAnyPointOfARunEndsTheProgramWhenTheRunEnds_data();
    void closeAtAnyPointOfARunEndsTheProgramWhenTheRunEnds();
    void quitDuringAStepMoveEndsItAtItsPause_data();
    void quitDuringAStepMoveEndsItAtItsPause();
    void pauseKeepsItsLengthOnTheRealLoop();
    void figuresShowTheTargetRateOfARampedRun_data();
    void figuresShowTheTargetRateOfARampedRun();
    void aStepDirDriversEnableIsRestAtStart_data();
    void aStepDirDriversEnableIsRestAtStart();

private:
    template<typename W>
    W *widget(const char *name) const
    {
        return m_main->findChild<W *>(QLatin1String(name));
    }
    static void written(void *context, platform::WORD port, platform::DWORD width,
                        platform::DWORD value);

    QTemporaryDir m_folder;
    std::unique_ptr<support::VirtualPortHost> m_port;
    std::unique_ptr<TMain> m_main;
    std::vector<platform::DWORD> m_writes;
    // Runs after each write is recorded, inside the routine that wrote.
    std::function<void()> m_afterWrite;
};

void TestMotion::written(void *context, platform::WORD /*port*/, platform::DWORD /*width*/,
                         platform::DWORD value)
{
    auto *test = static_cast<TestMotion *>(context);
    test->m_writes.push_back(value);
    if (test->m_afterWrite)
        test->m_afterWrite();
}

void TestMotion::init()
{
    m_port = std::make_unique<support::VirtualPortHost>(
        m_folder.path().toStdString(), backends::PortObserver{&TestMotion::written, this});
    QVERIFY(tavrenio::DriverOpened());
    m_main = std::make_unique<TMain>(m_port->host());
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
    m_main->Edit7.setText("2");
    // Drops whatever was written during set-up, so index 0 is the test's own first write.
    m_writes.clear();
}

void TestMotion::cleanup()
{
    m_afterWrite = nullptr;
    m_main.reset();
    m_port.reset();
}

void TestMotion::avviaTurnsTheMotorAndStopEndsTheRun()
{
    m_main->show();
    widget<QCheckBox>("CheckBox1")->click();
    // A click on a disabled button does nothing, so without this the run would never start.
    QVERIFY(widget<QPushButton>("BitBtn1")->isEnabled());
    // "&STOP" once eight phases are out, however long a loaded machine takes to write them.
    std::size_t atStop = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, m_main.get(), [&] {
        // After 30 seconds the stop is clicked anyway, so a stalled run fails the count check
        // below instead of hanging.
        if (m_writes.size() < 8 && waited.elapsed() < 30000)
            return;
        watch.stop();
        // Counted before the click, so m_writes[atStop] is the stop's own write.
        atStop = m_writes.size();
        widget<QPushButton>("BitBtn3")->click();
    });
    watch.start(5);
    widget<QPushButton>("BitBtn1")->click(); // returns when the run has ended

    QVERIFY2(atStop >= 8, qPrintable(QString::number(atStop)));
    // The phases repeat 1, 2, 4, 8, as set in Edit1 to Edit4: write 5 is 1 << 1, which is 2.
    for (std::size_t i = 0; i < atStop; ++i)
        QCOMPARE(m_writes[i], platform::DWORD(1u << (i % 4)));
    // "&STOP" wrote 0 at once; the run may write one more phase on its way out.
    QVERIFY(m_writes.size() == atStop + 1 || m_writes.size() == atStop + 2);
    QCOMPARE(m_writes[atStop], 0u);
    QCOMPARE(m_port->host().virtualPortState()->registers[0], platform::BYTE(m_writes.back()));
    QVERIFY(!m_main->CheckBox1.checked());
    QVERIFY(!widget<QPushButton>("BitBtn1")->isEnabled());
}

void TestMotion::altSStopsAtOnce()
{
    m_main->show();
    // Qt delivers shortcuts only to the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    widget<QCheckBox>("CheckBox1")->click();
    bool zeroAtOnce = false;
    QTimer::singleShot(30, m_main.get(), [&] {
        const std::size_t before = m_writes.size();
        QTest::keyClick(m_main.get(), Qt::Key_S, Qt::AltModifier);
        // Checked before control returns to the run, so the zero must come from the key press
        // itself: 3 writes before means exactly 4 now.
        zeroAtOnce = m_writes.size() == before + 1 && m_writes.back() == 0;
    });
    widget<QPushButton>("BitBtn1")->click();
    QVERIFY(zeroAtOnce);
    QVERIFY(!m_main->CheckBox1.checked());
}

void TestMotion::plusShowsTheNewPhase()
{
    widget<QPushButton>("Button3")->click();
    QCOMPARE(widget<QLineEdit>("Edit9")->text(), QStringLiteral("1"));
    // One write only, the value held in Edit2.
    QCOMPARE(m_writes, std::vector<platform::DWORD>{2});
    QCOMPARE(m_port->host().virtualPortState()->registers[0], platform::BYTE(2));
}

void TestMotion::closeAtAnyPointOfARunEndsTheProgramWhenTheRunEnds_data()
{
    // The window system's close reaches the window as a close event on its QWindow, either at
    // once from inside the routine that wrote (sent), or queued and delivered at the next turn of
    // the loop (posted); "&Salva ed Esci" closes from its own click.
    QTest::addColumn<QString>("how");
    // At which write the close comes: 0 before "&Avvia", 1 after the run's first write and so
    // on; -1 with the 0 of "&STOP", -2 with the run's last write after it.
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("nested"); // "&Avvia" again at the 3rd write

    QTest::newRow("posted before the first write") << "posted" << 0 << false;
    QTest::newRow("sent after the first write") << "sent" << 1 << false;
    QTest::newRow("posted inside a pause") << "posted" << 3 << false;
    QTest::newRow("sent at the last write of a cycle") << "sent" << 4 << false;
    QTest::newRow("Salva ed Esci inside a pause") << "Salva ed Esci" << 5 << false;
    QTest::newRow("sent inside the STOP handler") << "sent" << -1 << false;
    QTest::newRow("posted inside the STOP handler") << "posted" << -1 << false;
    QTest::newRow("sent between the last pause and the handler's end") << "sent" << -2 << false;
    QTest::newRow("posted after the last write") << "posted" << -2 << false;
    QTest::newRow("nested runs, posted inside the inner run") << "posted" << 5 << true;
    QTest::newRow("nested runs, sent as the inner run ends") << "sent" << -2 << true;
}

// Wherever in a run the close comes, the window stays open and the run goes on until "&STOP";
// the program ends as soon as the outermost handler has returned, once.
void TestMotion::closeAtAnyPointOfARunEndsTheProgramWhenTheRunEnds()
{
    QFETCH(QString, how);
    QFETCH(int, at);
    QFETCH(bool, nested);
    m_main->Edit7.setText("10");
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    std::size_t writesAtClose = 0;
    bool closedTwice = false;
    connect(m_main.get(), &TMain::closed, this, [&] {
        closedTwice = writesAtClose != 0;
        writesAtClose = m_writes.size();
    });
    bool stopped = false;
    bool requested = false;
    const auto requestClose = [&] {
        requested = true;
        if (how == "posted")
            QCoreApplication::postEvent(m_main->windowHandle(), new QCloseEvent);
        else if (how == "sent") {
            QCloseEvent close;
            QCoreApplication::sendEvent(m_main->windowHandle(), &close);
        } else {
            widget<QPushButton>("BitBtn2")->click();
        }
    };
    int lastWrites = 0; // the writes after the 0 of "&STOP"
    int deepest = 0;
    m_afterWrite = [&] {
        deepest = std::max(deepest, m_main->motorPanel().continuous().depth());
        if (stopped && m_writes.back() != 0)
            ++lastWrites;
        const bool due = at > 0     ? !stopped && m_writes.size() == std::size_t(at)
                         : at == -1 ? stopped && m_writes.back() == 0
                                    : lastWrites == (nested ? 2 : 1);
        if (due && !requested)
            requestClose();
    };
    widget<QCheckBox>("CheckBox1")->click();
    if (at == 0)
        requestClose();
    // "&STOP" at the 9th write, a nested "&Avvia" at the 3rd, from the loop inside the pauses.
    QTimer again;
    connect(&again, &QTimer::timeout, this, [&] {
        if (m_writes.size() < 3)
            return;
        again.stop();
        widget<QPushButton>("BitBtn1")->click(); // returns when the inner run has ended
    });
    if (nested)
        again.start(1);
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_writes.size() < 9)
            return;
        watch.stop();
        stopped = true;
        widget<QPushButton>("BitBtn3")->click();
    });
    watch.start(1);

    widget<QPushButton>("BitBtn1")->click(); // returns when the runs have ended
    QVERIFY(requested);
    // The window stayed open until the end of the run, and no write followed the close.
    QVERIFY2(closed.count() <= 1, qPrintable(QString::number(closed.count())));
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 2000);
    QVERIFY(!closedTwice);
    QVERIFY(stopped);
    QCOMPARE(deepest, nested ? 2 : 1);
    QVERIFY(std::find(m_writes.begin(), m_writes.end(), 0u) != m_writes.end());
    QCOMPARE(writesAtClose, m_writes.size());
    QVERIFY(!m_main->isVisible());
    QCOMPARE(m_main->motorPanel().continuous().depth(), 0);
}

void TestMotion::quitDuringAStepMoveEndsItAtItsPause_data()
{
    QTest::addColumn<bool>("saveAndExit");
    QTest::addColumn<QString>("steps");
    QTest::newRow("close box, 200000 steps") << false << "200000";
    QTest::newRow("Salva ed Esci, 2000000 steps") << true << "2000000";
}

void TestMotion::quitDuringAStepMoveEndsItAtItsPause()
{
    QFETCH(bool, saveAndExit);
    QFETCH(QString, steps);
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    m_main->Edit5.setText("20000");
    m_main->Edit8.setText(steps.toStdString());
    QTimer::singleShot(30, m_main.get(), [&] {
        if (saveAndExit)
            widget<QPushButton>("BitBtn2")->click();
        else
            m_main->close();
    });
    QElapsedTimer took;
    took.start();

    widget<QPushButton>("Button3")->click(); // returns when the step run has ended

    // The close ended the first step's pause of 20 s, and no step followed.
    QVERIFY2(took.elapsed() < 10'000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(m_writes, std::vector<platform::DWORD>{2});
    QCOMPARE(widget<QLineEdit>("Edit9")->text(), QStringLiteral("1"));
    QCOMPARE(closed.count(), 1);
}

// The real pause on Qt's own loop keeps its length, quiet or with a timer ticking inside it every
// 2 ms: a few generous bounds on the real clock.
void TestMotion::pauseKeepsItsLengthOnTheRealLoop()
{
    QtMessagePump pump;
    const auto lengthMs = [&pump](int units) {
        QElapsedTimer took;
        took.start();
        pump.pause(units, [] { return false; });
        return double(took.nsecsElapsed()) / 1e6;
    };

    // Only the pause's own deadline ends it: should it not wake the loop, the watchdog does.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.start(300);
    const double quiet = lengthMs(20);
    watchdog.stop();
    QVERIFY2(quiet >= 18 && quiet < 120, qPrintable(QString::number(quiet)));

    // Each tick is handled inside the pause as it comes, and the units it interrupts still count.
    // The ticks stop after 300 ms, should the pause not end by itself.
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    int ticked = 0;
    connect(&ticks, &QTimer::timeout, this, [&] {
        if (++ticked == 150)
            ticks.stop();
    });
    ticks.start(2);
    const double busy = lengthMs(40);
    ticks.stop();
    QVERIFY2(busy >= 36 && busy < 140, qPrintable(QString::number(busy)));
    QVERIFY2(ticked >= 5, qPrintable(QString::number(ticked)));
    qInfo("pause(20) quiet: %.2f ms; pause(40) with %d ticks inside: %.2f ms", quiet, ticked, busy);
}

void TestMotion::figuresShowTheTargetRateOfARampedRun_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("atRest");    // the target line at rest, or nothing
    QTest::addColumn<QString>("duringRun"); // and during a run at a delay of 2 ms

    QTest::newRow("no [Motore]") << QByteArray() << QString() << QString();
    QTest::newRow("[Motore] without a ramp")
        << QByteArray("[Motore]\r\nfrequenza di avvio = 300\r\n") << QString() << QString();
    QTest::newRow("ramp") << QByteArray("[Motore]\r\naccelerazione = 2000\r\n")
                          << "Obiettivo: 0 passi/s"
                          << "Obiettivo: 500 passi/s";
    QTest::newRow("ramp, half steps")
        << QByteArray("[Uscita]\r\nmodo = mezzi passi\r\n[Motore]\r\naccelerazione = 2000\r\n")
        << "Obiettivo: 0 mezzi passi/s"
        << "Obiettivo: 500 mezzi passi/s";
    QTest::newRow("ramp, STEP/DIR driver")
        << QByteArray("[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\n"
                      "[Motore]\r\naccelerazione = 2000\r\n")
        << "Obiettivo: 0 passi/s"
        << "Obiettivo: 500 passi/s";
}

// With a ramp, the figures gain a line below the speed: the rate the main window's run heads
// for, 0 at rest; the figures' fixed size holds it. Without one, no such line and the lines'
// count as ever.
void TestMotion::figuresShowTheTargetRateOfARampedRun()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, atRest);
    QFETCH(QString, duringRun);
    // A program of the test's own, started on its settings file as main.cpp starts it.
    cleanup();
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/moradel.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    auto port = std::make_unique<support::VirtualPortHost>(
        folder.path().toStdString(), backends::PortObserver{&TestMotion::written, this});
    auto main = std::make_unique<TMain>(port->host());
    QStringList reports;
    main->report().setPresenter([&reports](const QString &text) { reports << text; });
    main->Edit1.setText("01");
    main->Edit2.setText("02");
    main->Edit3.setText("04");
    main->Edit4.setText("08");
    main->Edit7.setText("2");
    main->show();
    auto motor = VirtualMotorWindow::openAtStartUp(port->host(), *main, main->outputConfig());
    QVERIFY(motor);
    QCOMPARE(main->motorConfig().ramped(), !atRest.isEmpty());
    auto *figures = motor->findChild<TextLines *>(QStringLiteral("figures"));
    const auto targetLine = [&] {
        const QStringList lines = figures->text().split(u'\n');
        const auto found = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Obiettivo"));
        });
        // Right below the speed's turns a minute.
        if (found != lines.cend() &&
            (found - lines.cbegin() != 4 || !lines[3].contains("giri/min")))
            return QStringLiteral("in the wrong place: ") + figures->text();
        return found == lines.cend() ? QString() : *found;
    };
    const auto fits = [&] {
        const QFontMetrics metrics(figures->font());
        const QStringList lines = figures->text().split(u'\n');
        if (metrics.lineSpacing() * int(lines.size()) > figures->sizeHint().height())
            return false;
        return std::all_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
            return metrics.horizontalAdvance(line) <= figures->sizeHint().width();
        });
    };
    const int lines = atRest.isEmpty() ? 8 : 9;
    motor->poll();
    QCOMPARE(targetLine(), atRest);
    QCOMPARE(figures->sizeHint().height(), QFontMetrics(figures->font()).lineSpacing() * lines);
    QVERIFY2(fits(), qPrintable(figures->text()));

    // "&STOP" once the run is some phases in and the window has renewed its figures on its own
    // (its timer, the pauses' beginnings) to show the run's target, or after 10 s.
    QString shown;
    bool fitted = true;
    QElapsedTimer waited;
    waited.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, main.get(), [&] {
        if (m_writes.size() < 40 && waited.elapsed() < 10000)
            return;
        shown = targetLine();
        fitted = fitted && fits();
        if (shown != duringRun && waited.elapsed() < 10000)
            return;
        watch.stop();
        main->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
    });
    watch.start(5);
    main->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->click();
    main->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); // returns at the run's end
    QVERIFY2(m_writes.size() >= 40, qPrintable(QString::number(m_writes.size())));
    QCOMPARE(shown, duringRun);
    QVERIFY(fitted);
    motor->poll();
    QCOMPARE(targetLine(), atRest);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    motor.reset();
    main.reset();
}

void TestMotion::aStepDirDriversEnableIsRestAtStart_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<std::vector<platform::DWORD>>("writes");

    QTest::newRow("no [Uscita]") << QByteArray() << std::vector<platform::DWORD>{};
    QTest::newRow("STEP/DIR without an enable")
        << QByteArray("[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\n")
        << std::vector<platform::DWORD>{};
    QTest::newRow("STEP/DIR, enable active low")
        << QByteArray("[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\n"
                      "enable = D2\r\nenable attivo = basso\r\n")
        << std::vector<platform::DWORD>{0x04};
}

// Once the driver has started, a STEP/DIR rig with an enable line gets the rest, the driver
// disabled; every other rig gets nothing at start, as ever.
void TestMotion::aStepDirDriversEnableIsRestAtStart()
{
    QFETCH(QByteArray, ini);
    QFETCH(std::vector<platform::DWORD>, writes);
    cleanup();
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/moradel.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    m_writes.clear();
    auto port = std::make_unique<support::VirtualPortHost>(
        folder.path().toStdString(), backends::PortObserver{&TestMotion::written, this});
    auto main = std::make_unique<TMain>(port->host());
    QCOMPARE(m_writes, writes);
}

MORADEL_TEST_MAIN(TestMotion)
#include "TestMotion.moc"
