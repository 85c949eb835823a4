// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's page of tests on the panel's real window and loop: the latency test's
// figures, histogram and safe rates, drawn while it runs and ended by "Ferma"; no motion while a
// test runs and no test while the motor moves; the axis test on the virtual port with the user's
// answer or the model's lost steps; "Usa questi valori" writing [Motore] and the delay at top
// speed into the settings file, the rest of it kept; every control named and on the keyboard, and
// the axis test driven with the keyboard alone.
#include "motion/AxisTest.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/mainform.h"
#include "ui/rig/RigTestsPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

class TestRigTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlIsNamedAndOnTheKeyboard();
    void latencyTestDrawsWhileItRunsAndFermaEndsIt();
    void noMotionDuringATestAndNoTestDuringMotion();
    void axisTestAsksAndItsValuesGoIntoTheSettingsFile();
    void axisTestTellsTheModelsLostStepsAndWhy();
    void axisTestFromTheKeyboardAlone();

private:
    template<typename W>
    W *child(const char *name) const
    {
        W *w = m_page->findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    static void written(void *context, platform::WORD port, platform::DWORD width,
                        platform::DWORD value);

    QTemporaryDir m_folder;
    std::unique_ptr<support::VirtualPortHost> m_port;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<RigTestsPage> m_page;
    std::vector<platform::DWORD> m_writes;
};

void TestRigTests::written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
{
    static_cast<TestRigTests *>(context)->m_writes.push_back(value);
}

void TestRigTests::init()
{
    m_port = std::make_unique<support::VirtualPortHost>(
        m_folder.path().toStdString(), backends::PortObserver{&TestRigTests::written, this});
    m_main = std::make_unique<TMain>(m_port->host());
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
    m_page = std::make_unique<RigTestsPage>(*m_main);
    m_page->show();
    m_writes.clear();
}

void TestRigTests::cleanup()
{
    RigTestsPage::setLostStepSource({});
    m_page.reset();
    m_main.reset();
    m_port.reset();
    QFile::remove(m_folder.filePath("moradel.INI"));
}

void TestRigTests::everyControlIsNamedAndOnTheKeyboard()
{
    QWidget *const page = m_page.get();
    std::vector<QWidget *> controls;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QSpinBox *>(w))
            controls.push_back(w);
    }
    QVERIFY(controls.size() >= 17);
    QStringList names;
    for (QWidget *w : controls) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
        names << w->accessibleName();
    }
    // The two "+10%" and "−10%" say which figure they change.
    names.removeDuplicates();
    QCOMPARE(names.size(), qsizetype(controls.size()));
    // Tab reaches every enabled control.
    child<QSpinBox>("latencyDuration")->setFocus();
    QWidget *w = child<QSpinBox>("latencyDuration");
    std::vector<QWidget *> reached;
    for (int i = 0; i < 60; ++i) {
        reached.push_back(w);
        w = w->nextInFocusChain();
    }
    for (QWidget *c : controls)
        QVERIFY2(std::find(reached.begin(), reached.end(), c) != reached.end(),
                 qPrintable(c->objectName()));
    // Within a tab of a window on a screen of 1280 x 720 (1920 x 1080 at 150%).
    QVERIFY2(page->sizeHint().width() <= 1200 && page->sizeHint().height() <= 600,
             qPrintable(QStringLiteral("%1 x %2")
                            .arg(page->sizeHint().width())
                            .arg(page->sizeHint().height())));
    // The spin boxes' labels are their buddies, with a mnemonic each.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->buddy())
            QVERIFY2(label->text().contains(QLatin1Char('&')), qPrintable(label->text()));
    }
}

void TestRigTests::latencyTestDrawsWhileItRunsAndFermaEndsIt()
{
    QWidget *histogram = child<QWidget>("latencyHistogram");
    int paints = 0;
    struct Counter : QObject
    {
        int &count;
        explicit Counter(int &c)
            : count(c)
        {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && RigTestsPage::testRunning())
                ++count;
            return false;
        }
    } counter(paints);
    histogram->installEventFilter(&counter);
    QTimer::singleShot(400, child<QPushButton>("latencyStop"), [this] {
        QVERIFY(RigTestsPage::testRunning());
        QVERIFY(child<QPushButton>("latencyStop")->isEnabled());
        QVERIFY(!child<QPushButton>("latencyStart")->isEnabled());
        child<QPushButton>("latencyStop")->click();
    });
    const auto started = std::chrono::steady_clock::now();
    child<QPushButton>("latencyStart")->click(); // returns when the test has ended
    const auto took = std::chrono::steady_clock::now() - started;
    QVERIFY(took < std::chrono::seconds(9));
    QVERIFY(!RigTestsPage::testRunning());
    QVERIFY(child<QPushButton>("latencyStart")->isEnabled());
    const motion::LatencyTest *test = m_page->latencyTest();
    QVERIFY(test && test->stopped());
    // At 1 ms a pause, some hundreds of wake-ups, however loaded the machine.
    QVERIFY(test->stats().count() >= 50);
    QVERIFY(paints > 0);
    QVERIFY(m_writes.empty());
    const QString figures = child<QLabel>("latencyFigures")->text();
    QVERIFY2(figures.contains("p50") && figures.contains("p99") && figures.contains("max"),
             qPrintable(figures));
    const QString rates = child<QLabel>("safeRates")->text();
    QVERIFY2(rates.contains("Con questa macchina: fino a ") &&
                 rates.contains(" passi/s in step/dir"),
             qPrintable(rates));
    // Edit6's 2 units of 1 ms: 500 steps/s, within what any machine gives at 1 ms a unit unless it
    // woke a whole millisecond late at the 99th percentile.
    const QString slider = child<QLabel>("sliderVerdict")->text();
    QVERIFY2(slider.contains("500 passi/s"), qPrintable(slider));
}

void TestRigTests::noMotionDuringATestAndNoTestDuringMotion()
{
    m_main->show();
    QAbstractButton *plus = m_main->Button3.widget();
    QString refused;
    QTimer::singleShot(150, plus, [&] {
        QTest::mouseClick(plus, Qt::LeftButton);
        plus->setFocus();
        QTest::keyClick(plus, Qt::Key_Space);
        QTest::keyClick(m_main.get(), Qt::Key_Return);
        refused = child<QLabel>("latencyNote")->text();
        child<QPushButton>("latencyStop")->click();
    });
    child<QPushButton>("latencyStart")->click();
    QVERIFY(m_writes.empty());
    QVERIFY2(refused.contains("Una prova è in corso"), qPrintable(refused));
    // After the test "+" steps again.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(m_writes.size(), std::size_t(1));

    // A motor that moves: neither test starts.
    m_main->motorPanel().setRates(100, 100);
    const motion::LatencyTest *before = m_page->latencyTest();
    child<QPushButton>("latencyStart")->click();
    QCOMPARE(m_page->latencyTest(), before);
    QVERIFY(child<QLabel>("latencyNote")->text().contains("Il motore è in moto"));
    child<QPushButton>("axisStart")->click();
    QCOMPARE(m_page->axisTest().state(), motion::AxisTest::State::Idle);
    QCOMPARE(m_writes.size(), std::size_t(1));
    m_main->motorPanel().setRates(0, 0);
}

void TestRigTests::axisTestAsksAndItsValuesGoIntoTheSettingsFile()
{
    const QString ini = m_folder.filePath("moradel.INI");
    const std::string before = "; il mio banco\r\n[Indirizzo porta]\r\nIndirizzo=378\r\n"
                               "[Motore]\r\naccelerazione = 2000\r\nmia chiave = 1\r\n";
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before.data(), qint64(before.size()));
    }
    m_main->Edit5.setText("9");
    child<QSpinBox>("axisSteps")->setValue(4);
    child<QSpinBox>("axisRepeats")->setValue(2);
    child<QSpinBox>("axisRate")->setValue(400);
    child<QSpinBox>("axisAcceleration")->setValue(0);
    QVERIFY(child<QLabel>("axisDelay")->text().contains("3 unità"));
    QVERIFY(!child<QPushButton>("axisUseValues")->isEnabled());
    child<QPushButton>("axisStart")->click();
    // Four forward from phase 0 and back, twice, at the rate of 3 units: 333 steps/s.
    QCOMPARE(m_writes,
             (std::vector<platform::DWORD>{2, 4, 8, 1, 8, 4, 2, 1, 2, 4, 8, 1, 8, 4, 2, 1}));
    QCOMPARE(m_main->Edit5.text(), std::string("9"));
    QCOMPARE(m_main->Edit8.text(), std::string("1"));
    QCOMPARE(m_page->axisTest().state(), motion::AxisTest::State::AskUser);
    QVERIFY(child<QPushButton>("markYes")->isEnabled());
    child<QPushButton>("markYes")->click();
    QCOMPARE(m_page->axisTest().state(), motion::AxisTest::State::Passed);
    QVERIFY(child<QPushButton>("axisUseValues")->isEnabled());
    child<QCheckBox>("axisAlsoEdit6")->setChecked(true);
    child<QPushButton>("axisUseValues")->click();
    // 333 less 15%: 283 steps/s, and a delay at top speed no faster: 4 units of 1 ms.
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(before.data(), qsizetype(before.size())) +
                                 "frequenza di avvio=283\r\n[Ritardo a Vmax]\r\nTempo=4\r\n");
    QCOMPARE(m_main->Edit6.text(), std::string("4"));
    QVERIFY(child<QLabel>("axisWritten")->text().contains("frequenza di avvio = 283"));
}

void TestRigTests::axisTestTellsTheModelsLostStepsAndWhy()
{
    motion::LostStepReport model{true, 0};
    RigTestsPage::setLostStepSource([&model] {
        // The model loses steps once the motor has run.
        motion::LostStepReport now = model;
        return std::optional<motion::LostStepReport>(now);
    });
    child<QSpinBox>("axisSteps")->setValue(4);
    child<QSpinBox>("axisRepeats")->setValue(1);
    child<QSpinBox>("axisRate")->setValue(500);
    child<QSpinBox>("axisAcceleration")->setValue(0);
    child<QPushButton>("axisStart")->click();
    QCOMPARE(m_page->axisTest().state(), motion::AxisTest::State::Passed);
    QVERIFY(child<QPushButton>("axisUseValues")->isEnabled());

    model.lost = 0;
    QTimer::singleShot(5, m_page.get(), [&model] {
        model.lost = 2;
        model.cause = motion::LostStepReport::Cause::Acceleration;
        model.value = 40000;
        model.limit = 3000;
    });
    child<QSpinBox>("axisRate")->setValue(1000);
    child<QPushButton>("axisStart")->click();
    QCOMPARE(m_page->axisTest().state(), motion::AxisTest::State::Lost);
    const QString result = child<QLabel>("axisResult")->text();
    QVERIFY2(
        result.contains("Passi persi all'andata e ritorno 1 a 1000 passi/s e 0 passi/s²: 2.") &&
            result.contains("40000") && result.contains("3000"),
        qPrintable(result));
    // The last good values are the first run's.
    QCOMPARE(m_page->axisTest().lastGood()->rate, 500.0);
}

void TestRigTests::axisTestFromTheKeyboardAlone()
{
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    // Alt+I reaches "N° passi", Tab the repeats; Alt+V and Alt+C the rate and the acceleration.
    QTest::keyClick(m_page.get(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), child<QSpinBox>("axisSteps"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QSpinBox>("axisRepeats"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QTest::keyClick(m_page.get(), Qt::Key_V, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "250");
    QTest::keyClick(m_page.get(), Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "0");
    // "+10%" beside the rate, by Tab and Space.
    QTest::keyClick(m_page.get(), Qt::Key_V, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("axisRateUp"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(child<QSpinBox>("axisRate")->value(), 275);
    QCOMPARE(child<QSpinBox>("axisSteps")->value(), 2);
    // Alt+E runs the test; Alt+S answers yes; Alt+Q writes the values.
    // A mnemonic presses its button as a click would show it, a moment later.
    QTest::keyClick(m_page.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(m_page->axisTest().state(), motion::AxisTest::State::AskUser);
    QCOMPARE(m_writes, (std::vector<platform::DWORD>{2, 4, 2, 1}));
    QTest::keyClick(m_page.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(m_page->axisTest().state(), motion::AxisTest::State::Passed);
    QTest::keyClick(m_page.get(), Qt::Key_Q, Qt::AltModifier);
    QTRY_VERIFY(child<QLabel>("axisWritten")->text().contains("frequenza di avvio = 212"));
}

MORADEL_TEST_MAIN(TestRigTests)
#include "TestRigTests.moc"
