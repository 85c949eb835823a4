// SPDX-License-Identifier: GPL-3.0-or-later
// Motion in the real window, on the Linux host's virtual port, with Qt's own event loop and the
// real pause. Timing is generous here: the simulated loop proves the exact behaviour.
#include "port/tavrenio.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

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
    void quitDuringAStepMoveEndsItAtItsPause_data();
    void quitDuringAStepMoveEndsItAtItsPause();
    void pauseKeepsItsLengthOnTheRealLoop();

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
};

void TestMotion::written(void *context, platform::WORD /*port*/, platform::DWORD /*width*/,
                         platform::DWORD value)
{
    static_cast<TestMotion *>(context)->m_writes.push_back(value);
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
    m_writes.clear();
}

void TestMotion::cleanup()
{
    m_main.reset();
    m_port.reset();
}

void TestMotion::avviaTurnsTheMotorAndStopEndsTheRun()
{
    m_main->show();
    widget<QCheckBox>("CheckBox1")->click();
    QVERIFY(widget<QPushButton>("BitBtn1")->isEnabled());
    // "&STOP" once eight phases are out, however long a loaded machine takes to write them.
    std::size_t atStop = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, m_main.get(), [&] {
        if (m_writes.size() < 8 && waited.elapsed() < 30000)
            return;
        watch.stop();
        atStop = m_writes.size();
        widget<QPushButton>("BitBtn3")->click();
    });
    watch.start(5);
    widget<QPushButton>("BitBtn1")->click(); // returns when the run has ended

    QVERIFY2(atStop >= 8, qPrintable(QString::number(atStop)));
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
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    widget<QCheckBox>("CheckBox1")->click();
    bool zeroAtOnce = false;
    QTimer::singleShot(30, m_main.get(), [&] {
        const std::size_t before = m_writes.size();
        QTest::keyClick(m_main.get(), Qt::Key_S, Qt::AltModifier);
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
    QCOMPARE(m_writes, std::vector<platform::DWORD>{2});
    QCOMPARE(m_port->host().virtualPortState()->registers[0], platform::BYTE(2));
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

MORADEL_TEST_MAIN(TestMotion)
#include "TestMotion.moc"
