// SPDX-License-Identifier: GPL-3.0-or-later
// The rig's settings window: its pages on the real window, the files it writes byte for byte,
// unapplied and wrong fields, the panel taking the new rig, and the keyboard alone.
#include "platform/linux/driver/DriverFileEditor.h"
#include "platform/test/TestHost.h"
#include "port/tavrenio.h"
#include "settings/InputSettings.h"
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Language.h"
#include "ui/mainform.h"
#include "ui/rig/RigModel.h"
#include "ui/rig/RigWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Devices as a machine with one of each would have them.
class FakeScanner final : public backends::DeviceScanner
{
public:
    backends::DevicesFound scan() override
    {
        backends::DevicesFound found;
        found.parallelPorts.push_back({"/dev/parport0", 0x378, false, "lp", false});
        found.gpioChips.push_back({"/dev/gpiochip0",
                                   "gpiochip0",
                                   "pinctrl-bcm2711",
                                   true,
                                   {"ID_SDA", "ID_SCL", "GPIO2"}});
        found.ftdiAdapters.push_back({"s:0x0403:0x6001:A50285BI", "FT232R USB UART", "A50285BI"});
        return found;
    }
};

} // namespace

class TestRigWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void gearButtonOpensOneWindow();
    void pagesLabelsAndNames();
    void settingsFileWrittenByteForByte_data();
    void settingsFileWrittenByteForByte();
    void driverFileWrittenByteForByte_data();
    void driverFileWrittenByteForByte();
    void absentMeansUnchanged();
    void wrongFieldsKeepApplyOff();
    void wrongInputsAreRedAndThePanelTakesTheSwitches();
    void presetTimesShownBelowThePreset();
    void panelTakesTheRigAtOnceOrAfterTheMotion();
    void aRigThatMendsTheFileEndsItsRefusal();
    void newBackEndRestartsTheDriver();
    void handEditShowsAtTheNextOpening();
    void misspeltKeysOfTheFileAreSaid();
    void closingWithUnappliedChangesAsks();
    void devicesFoundAreOffered();
    void driverFilesWithRaisedPrivileges();
    void keyboardOnly();
    void rampFigures();
    void englishTeachesTheFile();
    void saveAndExitStillWritesOnlyItsSixKeys();

private:
    void start();
    RigWindow *openWindow();
    QString settingsFile() const { return m_program->filePath(QStringLiteral("moradel.INI")); }
    QString driverFile() const { return m_program->filePath(QStringLiteral("tavrenio.sys")); }
    QLineEdit *edit(const char *section, const char *key) const
    {
        return qobject_cast<QLineEdit *>(
            m_window->field(QLatin1String(section), QString::fromUtf8(key)));
    }
    QComboBox *combo(const char *section, const char *key) const
    {
        return qobject_cast<QComboBox *>(
            m_window->field(QLatin1String(section), QString::fromUtf8(key)));
    }

    std::unique_ptr<platform::test::TestHost> m_host;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TMain> m_main;
    RigWindow *m_window = nullptr;
    QStringList m_reports;
};

void TestRigWindow::init()
{
    m_host = std::make_unique<platform::test::TestHost>();
    m_program = std::make_unique<QTemporaryDir>();
    m_host->modulePath = m_program->filePath(QStringLiteral("moradel")).toStdString();
    m_reports.clear();
    m_window = nullptr;
}

void TestRigWindow::cleanup()
{
    // Only a test that started the units ends them: the port layer keeps the last host.
    if (m_main) {
        m_main.reset();
        tavrenio::finalization();
    }
    m_program.reset();
    m_host.reset();
}

void TestRigWindow::start()
{
    tavrenio::initialization(*m_host);
    m_main = std::make_unique<TMain>(*m_host);
    m_main->report().setPresenter([this](const QString &text) { m_reports << text; });
}

RigWindow *TestRigWindow::openWindow()
{
    if (!m_main)
        start();
    if (!m_window) {
        // The fake devices, in the window the panel would make.
        m_window = new RigWindow(*m_main, std::make_unique<FakeScanner>(), m_main.get());
        m_window->setWindowFlag(Qt::Window);
    }
    m_window->open();
    return m_window;
}

void TestRigWindow::gearButtonOpensOneWindow()
{
    start();
    m_main->show();
    auto *gear = m_main->findChild<QToolButton *>(QStringLiteral("sbSettings"));
    QVERIFY(gear);
    QVERIFY(qobject_cast<QStatusBar *>(gear->parentWidget()));
    QCOMPARE(gear->accessibleName(), QStringLiteral("Impostazioni"));
    QVERIFY(gear->toolTip().startsWith(QStringLiteral("Impostazioni (")));
    QVERIFY(gear->toolTip().contains(QStringLiteral("Ctrl+,")));
    QVERIFY(!gear->icon().isNull());
    // Right of the driver's state.
    QVERIFY(gear->geometry().left() > m_main->findChild<QStatusBar *>()->width() / 2);

    gear->click();
    RigWindow *window = m_main->rigWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("Impostazioni"));
    // The shortcut, and the button again: the same window.
    QTest::keyClick(m_main.get(), Qt::Key_Comma, Qt::ControlModifier);
    gear->click();
    QCOMPARE(m_main->findChildren<RigWindow *>().size(), 1);
    QCOMPARE(m_main->rigWindow(), window);
    // The panel stays usable beside it.
    QVERIFY(m_main->isEnabled());
}

void TestRigWindow::pagesLabelsAndNames()
{
    RigWindow *window = openWindow();
    QTabWidget *tabs = window->tabs();
    QCOMPARE(tabs->count(), 5);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i).remove(QLatin1Char('&'));
    QCOMPARE(titles, (QStringList{QStringLiteral("Porta"), QStringLiteral("Uscita"),
                                  QStringLiteral("Motore"), QStringLiteral("Ingressi"),
                                  QStringLiteral("Prove")}));

    const struct
    {
        const char *section;
        const char *key;
        const char *label;
    } rows[] = {{"Uscita", "modo", "Modo"},
                {"Uscita", "steplen", "Steplen (ns)"},
                {"Uscita", "unit\u00E0", "Unit\u00E0 (\u00B5s)"},
                {"Uscita", "step attivo", "Step attivo"},
                {"Motore", "accelerazione", "Accelerazione (passi/s\u00B2)"},
                {"Motore", "velocit\u00E0 iniziale", "Velocit\u00E0 iniziale (passi/s)"},
                {"Ingressi", "finecorsa avanti", "Finecorsa avanti"},
                {"Ingressi", "finecorsa avanti attivo", "Finecorsa avanti attivo"},
                {"Ingressi", "emergenza", "Emergenza"},
                {"Ingressi", "antirimbalzo", "Antirimbalzo (ms)"},
                {"Ingressi", "home verso", "Home verso"},
                {"Ingressi", "velocit\u00E0 home", "Velocit\u00E0 home (passi/s)"},
                {"Ingressi", "corsa home", "Corsa home (passi)"}};
    for (const auto &row : rows) {
        QWidget *field = window->field(QLatin1String(row.section), QString::fromUtf8(row.key));
        QVERIFY2(field, row.key);
        QCOMPARE(field->accessibleName(), QString::fromUtf8(row.label));
        // The label stands by it, with a mnemonic.
        QLabel *label = nullptr;
        for (QLabel *candidate : window->findChildren<QLabel *>()) {
            if (candidate->buddy() == field)
                label = candidate;
        }
        QVERIFY2(label, row.key);
        QVERIFY2(label->text().contains(QLatin1Char('&')), qPrintable(label->text()));
        QCOMPARE(label->text().remove(QLatin1Char('&')), QString::fromUtf8(row.label));
        // The key, its help and its range.
        const settings::RigKey &key = rig::KeyNamed(row.section, row.key);
        QVERIFY(field->toolTip().startsWith(QString::fromUtf8(row.key) + QLatin1Char(':')));
        QVERIFY(field->toolTip().contains(QString::fromUtf8(key.help.source)));
        QVERIFY(field->toolTip().contains(
            QString::fromStdString(settings::AcceptedValues(key).italian())));
    }
    // Every field of every page has a name and a label to reach it by.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QCheckBox *>(w) || qobject_cast<QListWidget *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w)) {
            // The editor inside a combo box or a spin box speaks through its box.
            if (qobject_cast<QLineEdit *>(w) &&
                (qobject_cast<QComboBox *>(w->parentWidget()) ||
                 qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
                continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
    // The wiring of the virtual port, a parallel port's connector.
    auto *wiring = window->findChild<QLabel *>(QStringLiteral("wiring"));
    QVERIFY(wiring->text().contains(QStringLiteral("DB-25")));
    QVERIFY(wiring->text().contains(QStringLiteral("piedino 2")));
    QVERIFY(wiring->text().contains(QStringLiteral("18\u201325")));

    // A switch's line: not wired, or one of the five status lines; each line's pin.
    QComboBox *limit = combo("Ingressi", "finecorsa avanti");
    QCOMPARE(limit->count(), 6);
    QCOMPARE(limit->itemText(0), QStringLiteral("non collegato"));
    QCOMPARE(limit->itemData(0).toString(), QString());
    QCOMPARE(limit->itemText(5), QStringLiteral("S7"));
    QCOMPARE(limit->currentIndex(), 0);
    QVERIFY(qobject_cast<QCheckBox *>(window->field("Ingressi", "home attivo")));
    const QString inputs = window->findChild<QLabel *>(QStringLiteral("inputWiring"))->text();
    for (const char *pin :
         {"S3</b></td><td>&rarr;</td><td>piedino 15", "S4</b></td><td>&rarr;</td><td>piedino 13",
          "S5</b></td><td>&rarr;</td><td>piedino 12", "S6</b></td><td>&rarr;</td><td>piedino 10",
          "S7</b></td><td>&rarr;</td><td>piedino 11", "BUSY", "pull-up"})
        QVERIFY2(inputs.contains(QLatin1String(pin)), pin);
    // Thirteen fields on one page, each with a letter of its own.
    QSet<QChar> letters;
    for (const settings::RigKey &key : settings::RigKeysOf(settings::InputSection)) {
        QWidget *field = window->field(QLatin1String(key.section), QString::fromUtf8(key.key));
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->buddy() != field)
                continue;
            const qsizetype at = label->text().indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0, qPrintable(label->text()));
            letters.insert(label->text().at(at + 1).toLower());
        }
    }
    QCOMPARE(letters.size(), qsizetype(settings::RigKeysOf(settings::InputSection).size()));
}

void TestRigWindow::settingsFileWrittenByteForByte_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QStringList>("edits"); // section, key, text, ...
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no file") << QByteArrayLiteral("<missing>")
                             << QStringList{"Uscita", "modo", "mezzi passi"}
                             << QByteArrayLiteral("[Uscita]\r\nmodo=mezzi passi\r\n");
    QTest::newRow("comments and other sections")
        << QByteArrayLiteral("; mine\r\n[Indirizzo porta]\r\nIndirizzo=378\r\n\r\n"
                             "[Ritardo a Vmax]\r\nRitardo=5\r\n")
        << QStringList{"Motore", "accelerazione", "2000", "Uscita", "passi per giro", "400"}
        << QByteArrayLiteral("; mine\r\n[Indirizzo porta]\r\nIndirizzo=378\r\n\r\n"
                             "[Ritardo a Vmax]\r\nRitardo=5\r\n[Uscita]\r\npassi per giro=400\r\n"
                             "[Motore]\r\naccelerazione=2000\r\n");
    QTest::newRow("unknown keys kept")
        << QByteArrayLiteral("[Uscita]\r\nmio = 1\r\nmodo = fasi ; a comment\r\n")
        << QStringList{"Uscita", "modo", "step/dir", "Uscita", "step", "D0", "Uscita", "dir", "D1"}
        << QByteArrayLiteral("[Uscita]\r\nmio = 1\r\nmodo=step/dir\r\nstep=D0\r\ndir=D1\r\n");
    QTest::newRow("section already there, a key emptied")
        << QByteArrayLiteral("[Motore]\r\naccelerazione = 800\r\narresto = rampa\r\n[Altro]\r\n"
                             "x=1\r\n")
        << QStringList{"Motore", "accelerazione", "1600", "Motore", "arresto", "immediato"}
        << QByteArrayLiteral("[Motore]\r\naccelerazione=1600\r\narresto=immediato\r\n[Altro]\r\n"
                             "x=1\r\n");
    QTest::newRow("Windows-1252 text")
        << QByteArrayLiteral("[Uscita]\r\n; unit\xE0 dei ritardi\r\nunit\xE0=500\r\n")
        << QStringList{"Uscita", "unit\u00E0", "250"}
        << QByteArrayLiteral("[Uscita]\r\n; unit\xE0 dei ritardi\r\nunit\xE0=250\r\n");
    QTest::newRow("an A4988 on D0 to D2 and a ramp, beside the panel's keys")
        << QByteArrayLiteral("[Indirizzo porta]\r\nIndirizzo=378\r\n[Sequenza passi]\r\n"
                             "Passo1=01\r\n")
        << QStringList{"Uscita",
                       "modo",
                       "step/dir",
                       "Uscita",
                       "step",
                       "D0",
                       "Uscita",
                       "dir",
                       "D1",
                       "Uscita",
                       "enable",
                       "D2",
                       "Uscita",
                       "driver",
                       "a4988",
                       "Motore",
                       "accelerazione",
                       "2000",
                       "Motore",
                       "velocit\u00E0 iniziale",
                       "100",
                       "Motore",
                       "arresto",
                       "rampa"}
        << QByteArrayLiteral("[Indirizzo porta]\r\nIndirizzo=378\r\n[Sequenza passi]\r\n"
                             "Passo1=01\r\n[Uscita]\r\nmodo=step/dir\r\nstep=D0\r\ndir=D1\r\n"
                             "enable=D2\r\ndriver=a4988\r\n[Motore]\r\naccelerazione=2000\r\n"
                             "velocit\xE0 iniziale=100\r\narresto=rampa\r\n");
    QTest::newRow("a key emptied goes with its line")
        << QByteArrayLiteral("[Motore]\r\nfrequenza di avvio = 300\r\naccelerazione=50\r\n"
                             "Frequenza di avvio=9\r\n")
        << QStringList{"Motore", "frequenza di avvio", ""}
        << QByteArrayLiteral("[Motore]\r\naccelerazione=50\r\n");
    QTest::newRow("switches, a new section at the end")
        << QByteArrayLiteral("[Uscita]\r\nmodo=fasi\r\n")
        << QStringList{"Ingressi", "finecorsa avanti", "S5",    "Ingressi", "emergenza",    "S6",
                       "Ingressi", "emergenza attivo", "basso", "Ingressi", "antirimbalzo", "10"}
        << QByteArrayLiteral("[Uscita]\r\nmodo=fasi\r\n[Ingressi]\r\nfinecorsa avanti=S5\r\n"
                             "emergenza=S6\r\nemergenza attivo=basso\r\nantirimbalzo=10\r\n");
    QTest::newRow("switches, the section already there")
        << QByteArrayLiteral("[Ingressi]\r\nhome = S3 ; mine\r\nvelocita home = 50\r\n"
                             "[Motore]\r\naccelerazione=50\r\n")
        << QStringList{"Ingressi", "velocit\u00E0 home", "80",         "Ingressi", "home",
                       "",         "Ingressi",           "home verso", "avanti"}
        << QByteArrayLiteral("[Ingressi]\r\nvelocita home=80\r\nhome verso=avanti\r\n"
                             "[Motore]\r\naccelerazione=50\r\n");
}

void TestRigWindow::settingsFileWrittenByteForByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, after);
    if (before != "<missing>")
        writeFile(settingsFile(), before);
    RigWindow *window = openWindow();
    for (qsizetype i = 0; i + 2 < edits.size(); i += 3) {
        QWidget *field = window->field(edits[i], edits[i + 1]);
        QVERIFY2(field, qPrintable(edits[i + 1]));
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->setText(edits[i + 2]);
        } else if (auto *box = qobject_cast<QComboBox *>(field)) {
            const int index = box->findData(edits[i + 2]);
            QVERIFY2(index >= 0, qPrintable(edits[i + 2]));
            box->setCurrentIndex(index);
        } else if (auto *check = qobject_cast<QCheckBox *>(field)) {
            check->setChecked(edits[i + 2] == QLatin1String("basso"));
        }
    }
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" *")));
    QVERIFY(window->applyButton()->isEnabled());
    window->applyButton()->click();
    QCOMPARE(m_reports, QStringList());
    QCOMPARE(fileBytes(settingsFile()), after);
    QCOMPARE(window->windowTitle(), QStringLiteral("Impostazioni"));
    QVERIFY(!window->applyButton()->isEnabled());
    // The driver file was not touched.
    QCOMPARE(fileBytes(driverFile()), QByteArrayLiteral("<missing>"));
}

void TestRigWindow::driverFileWrittenByteForByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("edits"); // key, value, ...
    QTest::addColumn<QByteArray>("after");

    const QByteArray shipped = QByteArrayLiteral("# Moradel port driver\n# port = virtual | ppdev\n"
                                                 "port = virtual\nbase = 378\n# vcd = x.vcd\n");
    QTest::newRow("no file") << QByteArray() << QStringList{"port", "virtual"}
                             << QByteArrayLiteral("port = virtual\n");
    QTest::newRow("comments kept, a new key at the end")
        << shipped << QStringList{"port", "ppdev", "device", "/dev/parport1"}
        << QByteArrayLiteral("# Moradel port driver\n# port = virtual | ppdev\nport = ppdev\n"
                             "base = 378\n# vcd = x.vcd\ndevice = /dev/parport1\n");
    QTest::newRow("a trailing comment and CR LF kept, a key emptied")
        << QByteArrayLiteral("Port=virtual   # mine\r\nbase = 378\r\nvcd = a.vcd\r\n")
        << QStringList{"port", "ftdi", "vcd", ""}
        << QByteArrayLiteral("Port=ftdi   # mine\r\nbase = 378\r\n");
    QTest::newRow("no line break at the end")
        << QByteArrayLiteral("port = gpio\nchip = /dev/gpiochip0\nlines = 17 18")
        << QStringList{"lines", "17 18 27 22", "tracens", "yes"}
        << QByteArrayLiteral("port = gpio\nchip = /dev/gpiochip0\nlines = 17 18 27 22\n"
                             "tracens = yes\n");
}

void TestRigWindow::driverFileWrittenByteForByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, after);

    // The editor alone.
    backends::DriverFileEditor editor(before.toStdString());
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2)
        editor.set(edits[i].toStdString(), edits[i + 1].toStdString());
    QCOMPARE(QByteArray::fromStdString(editor.text()), after);
    QCOMPARE(editor.parse("tavrenio.sys").error.code, platform::DWORD(0));

    // The window, from the driver file in use beside the program.
    if (!before.isEmpty())
        writeFile(driverFile(), before);
    RigWindow *window = openWindow();
    QCOMPARE(window->driverFiles().target, driverFile().toStdString());
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2) {
        QWidget *field = window->field(QStringLiteral("driver"), edits[i]);
        QVERIFY2(field, qPrintable(edits[i]));
        if (auto *box = qobject_cast<QCheckBox *>(field))
            box->setChecked(edits[i + 1] == QLatin1String("yes"));
        else if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(edits[i + 1]);
        else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->isEditable())
            combo->setEditText(edits[i + 1]);
        else
            combo->setCurrentIndex(combo->findData(edits[i + 1]));
    }
    if (before.isEmpty()) {
        // No file: the page says what is missing, and writes only what the user gives.
        QVERIFY(!window->hasUnappliedChanges());
        qobject_cast<QComboBox *>(window->field(QStringLiteral("driver"), QStringLiteral("port")))
            ->setCurrentIndex(1);
        qobject_cast<QComboBox *>(window->field(QStringLiteral("driver"), QStringLiteral("port")))
            ->setCurrentIndex(0);
        QVERIFY(!window->hasUnappliedChanges());
        return;
    }
    QVERIFY(window->applyButton()->isEnabled());
    window->applyButton()->click();
    QCOMPARE(m_reports, QStringList());
    QCOMPARE(fileBytes(driverFile()), after);
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("<missing>"));
}

void TestRigWindow::absentMeansUnchanged()
{
    // No file at all: opening, looking at every page and closing writes none.
    RigWindow *window = openWindow();
    for (int i = 0; i < window->tabs()->count(); ++i)
        window->tabs()->setCurrentIndex(i);
    QVERIFY(!window->hasUnappliedChanges());
    QCOMPARE(window->windowTitle(), QStringLiteral("Impostazioni"));
    QVERIFY(!window->applyButton()->isEnabled());
    window->okButton()->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("<missing>"));
    QCOMPARE(fileBytes(driverFile()), QByteArrayLiteral("<missing>"));

    // Files of any spelling: a choice changed and changed back, a box ticked and unticked.
    const QByteArray settings = QByteArrayLiteral("[Uscita]\r\nMODO = Step/Dir\r\nstep=d0\r\n"
                                                  "dir=D1\r\n");
    const QByteArray driver = QByteArrayLiteral("PORT = Virtual\n");
    writeFile(settingsFile(), settings);
    writeFile(driverFile(), driver);
    window = openWindow();
    QVERIFY(!window->hasUnappliedChanges());
    QComboBox *mode = combo("Uscita", "modo");
    QCOMPARE(mode->currentData().toString(), QStringLiteral("step/dir"));
    mode->setCurrentIndex(0);
    QVERIFY(window->hasUnappliedChanges());
    mode->setCurrentIndex(mode->findData(QStringLiteral("step/dir")));
    auto *stepLow = qobject_cast<QCheckBox *>(window->field("Uscita", "step attivo"));
    stepLow->setChecked(true);
    stepLow->setChecked(false);
    QVERIFY(!window->hasUnappliedChanges());
    window->okButton()->click();
    QCOMPARE(fileBytes(settingsFile()), settings);
    QCOMPARE(fileBytes(driverFile()), driver);

    // [Ingressi] of any spelling, opened and closed: the same bytes, the same switches.
    const QByteArray inputs =
        QByteArrayLiteral("[Ingressi]\r\nFinecorsa Avanti = s5\r\nHOME ATTIVO=Basso\r\n"
                          "home verso = Indietro\r\n");
    writeFile(settingsFile(), inputs);
    window = openWindow();
    QVERIFY(!window->hasUnappliedChanges());
    QCOMPARE(combo("Ingressi", "finecorsa avanti")->currentData().toString(), QStringLiteral("S5"));
    QVERIFY(qobject_cast<QCheckBox *>(window->field("Ingressi", "home attivo"))->isChecked());
    QComboBox *way = combo("Ingressi", "home verso");
    way->setCurrentIndex(way->findData(QStringLiteral("avanti")));
    QVERIFY(window->hasUnappliedChanges());
    way->setCurrentIndex(way->findData(QStringLiteral("indietro")));
    QVERIFY(!window->hasUnappliedChanges());
    window->okButton()->click();
    QCOMPARE(fileBytes(settingsFile()), inputs);
    writeFile(settingsFile(), settings);

    // "Annulla" after a change writes nothing and drops it.
    window = openWindow();
    edit("Uscita", "steplen")->setText(QStringLiteral("3000"));
    window->cancelButton()->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(fileBytes(settingsFile()), settings);
    window = openWindow();
    QCOMPARE(edit("Uscita", "steplen")->text(), QString());
}

void TestRigWindow::wrongFieldsKeepApplyOff()
{
    RigWindow *window = openWindow();
    QLineEdit *steplen = edit("Uscita", "steplen");
    steplen->setText(QStringLiteral("5 us"));
    QVERIFY(window->hasUnappliedChanges());
    QVERIFY(!window->applyButton()->isEnabled());
    QVERIFY(!window->okButton()->isEnabled());
    // The reason the file's reader gives for the same line.
    const settings::OutputSettings fromFile =
        settings::ParseOutputSettings(settings::ProfileDocument("[Uscita]\r\nsteplen=5 us\r\n"));
    auto *note = window->findChild<QLabel *>(QStringLiteral("steplenNote"));
    QCOMPARE(note->text(), QString::fromStdString(fromFile.lines.front().italian()));
    QVERIFY(!note->isHidden());
    QVERIFY(steplen->palette().color(QPalette::Base) != QColor(Qt::white));
    QVERIFY(!window->apply());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("<missing>"));

    // A good value mends it; a rig that cannot be (step/dir without its lines) keeps it off.
    steplen->setText(QStringLiteral("3000"));
    QVERIFY(window->applyButton()->isEnabled());
    combo("Uscita", "modo")->setCurrentIndex(2);
    QVERIFY(!window->applyButton()->isEnabled());
    auto *problem = window->findChild<QLabel *>(QStringLiteral("outputProblem"));
    QVERIFY2(problem->text().contains(QStringLiteral("[Uscita] step: manca")),
             qPrintable(problem->text()));
    combo("Uscita", "step")->setCurrentIndex(1);
    combo("Uscita", "dir")->setCurrentIndex(1);
    QVERIFY(!window->applyButton()->isEnabled()); // both on D0
    combo("Uscita", "dir")->setCurrentIndex(2);
    QVERIFY(window->applyButton()->isEnabled());

    // The driver file's own reasons, for a value its reader refuses.
    qobject_cast<QLineEdit *>(window->field("driver", "base"))->setText(QStringLiteral("12345"));
    QVERIFY(!window->applyButton()->isEnabled());
    auto *driverProblem = window->findChild<QLabel *>(QStringLiteral("driverProblem"));
    QVERIFY(driverProblem->text().contains(QStringLiteral("base")));
}

void TestRigWindow::wrongInputsAreRedAndThePanelTakesTheSwitches()
{
    // A line the port does not have, in the file: shown as it is, red, with the reader's reason.
    const QByteArray wrong = QByteArrayLiteral("[Ingressi]\r\nhome=S9\r\n");
    writeFile(settingsFile(), wrong);
    RigWindow *window = openWindow();
    QComboBox *home = combo("Ingressi", "home");
    QCOMPARE(home->currentText(), QStringLiteral("S9"));
    QVERIFY(home->palette().color(QPalette::Base) != QColor(Qt::white));
    const settings::InputSettings fromFile =
        settings::ParseInputSettings(settings::ProfileDocument(wrong.toStdString()));
    QVERIFY(fromFile.refusesMotion);
    auto *homeNote = window->findChild<QLabel *>(QStringLiteral("homeNote"));
    QCOMPARE(homeNote->text(), QString::fromStdString(fromFile.lines.front().italian()));
    QVERIFY(!homeNote->isHidden());
    QVERIFY(!window->okButton()->isEnabled());

    // A number with a unit: Apply stays off and nothing is written.
    home->setCurrentIndex(home->findData(QStringLiteral("S3")));
    QLineEdit *debounce = edit("Ingressi", "antirimbalzo");
    QCOMPARE(debounce->placeholderText(), QStringLiteral("5"));
    debounce->setText(QStringLiteral("5 ms"));
    QVERIFY(window->hasUnappliedChanges());
    QVERIFY(!window->applyButton()->isEnabled());
    QVERIFY(!window->apply());
    const settings::InputSettings unit = settings::ParseInputSettings(
        settings::ProfileDocument("[Ingressi]\r\nantirimbalzo=5 ms\r\n"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("antirimbalzoNote"))->text(),
             QString::fromStdString(unit.lines.front().italian()));
    QVERIFY(debounce->palette().color(QPalette::Base) != QColor(Qt::white));
    QCOMPARE(fileBytes(settingsFile()), wrong);

    // Mended: the panel takes the switches at once, and reads them.
    debounce->setText(QStringLiteral("20"));
    combo("Ingressi", "finecorsa avanti")->setCurrentIndex(3); // S5
    QVERIFY(window->applyButton()->isEnabled());
    QVERIFY(window->apply());
    QCOMPARE(fileBytes(settingsFile()),
             QByteArrayLiteral("[Ingressi]\r\nhome=S3\r\nfinecorsa avanti=S5\r\n"
                               "antirimbalzo=20\r\n"));
    const platform::InputConfig &taken = m_main->motorPanel().inputs().config();
    QCOMPARE(taken.forwardLimit.bit, 5);
    QCOMPARE(taken.home.bit, 3);
    QVERIFY(!taken.backwardLimit.wired());
    QCOMPARE(taken.debounceMs, 20);
    QVERIFY(m_main->motorPanel().inputs().listening());
    // Other lines later: a reader of its own for them; none wired, nothing read.
    combo("Ingressi", "home")->setCurrentIndex(0);
    QVERIFY(window->apply());
    QVERIFY(!m_main->motorPanel().inputs().config().home.wired());
    QVERIFY(m_main->motorPanel().inputs().listening());
    combo("Ingressi", "finecorsa avanti")->setCurrentIndex(0);
    QVERIFY(window->apply());
    QVERIFY(!m_main->motorPanel().inputs().listening());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("[Ingressi]\r\nantirimbalzo=20\r\n"));
}

void TestRigWindow::presetTimesShownBelowThePreset()
{
    RigWindow *window = openWindow();
    QComboBox *driver = combo("Uscita", "driver");
    driver->setCurrentIndex(driver->findData(QStringLiteral("drv8825")));
    QLineEdit *steplen = edit("Uscita", "steplen");
    QCOMPARE(steplen->placeholderText(), QStringLiteral("2000"));
    QCOMPARE(edit("Uscita", "risveglio")->placeholderText(), QStringLiteral("1700"));
    steplen->setText(QStringLiteral("1500"));
    auto *note = window->findChild<QLabel *>(QStringLiteral("steplenNote"));
    QVERIFY(!note->isHidden());
    QVERIFY2(note->text().contains(QStringLiteral("2000")), qPrintable(note->text()));
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(176, 0, 0));
    // Allowed all the same.
    QVERIFY(window->applyButton()->isEnabled());
    steplen->setText(QStringLiteral("2500"));
    QVERIFY(note->isHidden());
}

void TestRigWindow::panelTakesTheRigAtOnceOrAfterTheMotion()
{
    RigWindow *window = openWindow();
    QSignalSpy taken(m_main.get(), &TMain::rigTaken);
    combo("Uscita", "modo")->setCurrentIndex(1);
    edit("Motore", "accelerazione")->setText(QStringLiteral("1000"));
    QVERIFY(window->apply());
    QCOMPARE(taken.count(), 1);
    QCOMPARE(m_main->outputConfig().mode, platform::OutputMode::HalfSteps);
    QCOMPARE(m_main->motorConfig().acceleration, 1000.0);
    QCOMPARE(window->applyNote(), QString());

    // While a handler runs (a motion inside its pauses), the rig waits for it to end.
    edit("Uscita", "unit\u00E0")->setText(QStringLiteral("500"));
    m_main->report().run([&] {
        QVERIFY(m_main->handlerRunning());
        QVERIFY(window->apply());
        QVERIFY(window->applyNote().contains(QStringLiteral("quando il moto in corso finisce")));
        QTest::qWait(250);
        QCOMPARE(m_main->outputConfig().unitMicroseconds, 1000);
    });
    QTRY_COMPARE(m_main->outputConfig().unitMicroseconds, 500);
    auto *delay = m_main->findChild<QLineEdit *>(QStringLiteral("Edit7"));
    QCOMPARE(delay->toolTip(), QStringLiteral("Tempo di ritardo corrente in unità di 500 µs"));
    QCOMPARE(taken.count(), 2);
    QVERIFY(window->applyNote().contains(QStringLiteral("ha preso")));
    QCOMPARE(m_main->outputConfig().mode, platform::OutputMode::HalfSteps);
}

void TestRigWindow::aRigThatMendsTheFileEndsItsRefusal()
{
    writeFile(settingsFile(), "[Motore]\r\naccelerazione = abc\r\n");
    start();
    QVERIFY(m_main->motorPanel().motionRefusal().has_value());
    const auto barSays = [this](const QString &words) {
        const QList<QLabel *> texts =
            m_main->findChild<QStatusBar *>(QStringLiteral("sbBar"))->findChildren<QLabel *>();
        return std::ranges::any_of(
            texts, [&](const QLabel *text) { return text->text().contains(words); });
    };
    QVERIFY(barSays(QStringLiteral("Fermo: [Motore]")));
    RigWindow *window = openWindow();
    edit("Motore", "accelerazione")->setText(QStringLiteral("1000"));
    QVERIFY(window->apply());
    QCOMPARE(m_main->motorConfig().acceleration, 1000.0);
    QVERIFY(!m_main->motorPanel().motionRefusal().has_value());
    QVERIFY(!barSays(QStringLiteral("Fermo")));
}

void TestRigWindow::newBackEndRestartsTheDriver()
{
    writeFile(driverFile(), "port = virtual\n");
    RigWindow *window = openWindow();
    const std::size_t before = m_host->calls.size();
    QComboBox *port = combo("driver", "port");
    port->setCurrentIndex(port->findData(QStringLiteral("ppdev")));
    // The stopped driver's device is gone, as on the program's host.
    m_host->script("CreateFileA", {platform::ERROR_FILE_NOT_FOUND});
    QVERIFY(window->apply());
    QCOMPARE(fileBytes(driverFile()), QByteArrayLiteral("port = ppdev\n"));
    // Stopped, removed, installed and started again.
    QStringList calls;
    for (std::size_t i = before; i < m_host->calls.size(); ++i)
        calls << QString::fromStdString(m_host->calls[i]);
    const QString seen = calls.join(QLatin1Char(' '));
    QVERIFY2(seen.contains(QStringLiteral("ControlService")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("DeleteService")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("CreateServiceA")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("StartServiceA")), qPrintable(seen));

    // A change of [Uscita] alone leaves the driver running.
    const std::size_t after = m_host->calls.size();
    edit("Uscita", "passi per giro")->setText(QStringLiteral("48"));
    QVERIFY(window->apply());
    for (std::size_t i = after; i < m_host->calls.size(); ++i)
        QVERIFY(m_host->calls[i] != "StartServiceA");
}

void TestRigWindow::handEditShowsAtTheNextOpening()
{
    writeFile(settingsFile(), "[Motore]\r\naccelerazione=100\r\n");
    RigWindow *window = openWindow();
    QCOMPARE(edit("Motore", "accelerazione")->text(), QStringLiteral("100"));
    window->close();
    writeFile(settingsFile(), "[Motore]\r\naccelerazione=250\r\n");
    writeFile(driverFile(), "port = ftdi\n");
    window = openWindow();
    QCOMPARE(edit("Motore", "accelerazione")->text(), QStringLiteral("250"));
    QCOMPARE(combo("driver", "port")->currentData().toString(), QStringLiteral("ftdi"));
    // The wiring follows the back end.
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("wiring"))
                ->text()
                .contains(QStringLiteral("TXD")));
}

void TestRigWindow::misspeltKeysOfTheFileAreSaid()
{
    // A typo, and a key saved by an editor in UTF-8: the page says what the reader says.
    writeFile(settingsFile(), "[Motore]\r\nvelocit\xE0 inziale = 200\r\naccelerazione=10\r\n");
    RigWindow *window = openWindow();
    auto *problem = window->findChild<QLabel *>(QStringLiteral("motorProblem"));
    QVERIFY2(problem->text().contains(QStringLiteral("inziale")), qPrintable(problem->text()));
    QVERIFY2(problem->text().contains(QStringLiteral("velocit\u00E0 iniziale")),
             qPrintable(problem->text()));
    QVERIFY(!problem->isHidden());
}

void TestRigWindow::closingWithUnappliedChangesAsks()
{
    RigWindow *window = openWindow();
    edit("Motore", "accelerazione")->setText(QStringLiteral("700"));
    const auto answer = [](const QString &button) {
        QTimer::singleShot(0, [button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons()) {
                if (b->text().remove(QLatin1Char('&')) == button)
                    b->click();
            }
        });
    };
    // Stays open, the change kept.
    answer(QStringLiteral("Annulla"));
    window->close();
    QVERIFY(window->isVisible());
    QVERIFY(window->hasUnappliedChanges());
    // Applied on the way out.
    answer(QStringLiteral("Applica"));
    window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("[Motore]\r\naccelerazione=700\r\n"));
    // Dropped.
    window = openWindow();
    edit("Motore", "accelerazione")->setText(QStringLiteral("900"));
    answer(QStringLiteral("Non applicare"));
    window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("[Motore]\r\naccelerazione=700\r\n"));
}

void TestRigWindow::devicesFoundAreOffered()
{
    RigWindow *window = openWindow();
    auto *list = window->findChild<QListWidget *>(QStringLiteral("devices"));
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("/dev/parport0")));
    QVERIFY(list->item(0)->text().contains(QStringLiteral("378")));
    QVERIFY(list->item(1)->text().contains(QStringLiteral("pinctrl-bcm2711")));
    QVERIFY(list->item(2)->text().contains(QStringLiteral("A50285BI")));
    auto *note = window->findChild<QLabel *>(QStringLiteral("deviceNote"));
    list->setCurrentRow(0);
    QVERIFY2(note->text().contains(QStringLiteral("lp")), qPrintable(note->text()));
    list->setCurrentRow(1);
    QVERIFY2(note->text().contains(QStringLiteral("2=GPIO2")), qPrintable(note->text()));

    // Choosing the adapter makes it the back end and the device.
    list->setCurrentRow(2);
    emit list->itemActivated(list->item(2));
    QCOMPARE(combo("driver", "port")->currentData().toString(), QStringLiteral("ftdi"));
    QCOMPARE(combo("driver", "device")->currentText(), QStringLiteral("s:0x0403:0x6001:A50285BI"));
    QVERIFY(window->hasUnappliedChanges());
}

void TestRigWindow::driverFilesWithRaisedPrivileges()
{
    const std::string program = m_program->filePath(QStringLiteral("moradel")).toStdString();
    const DriverFiles plain = DriverFilesFor(program, false);
    QCOMPARE(plain.target, driverFile().toStdString());
    // With a capability the file in use is shown and none written.
    const DriverFiles raised = DriverFilesFor(program, true);
    QCOMPARE(raised.target, std::string());
    QVERIFY(!raised.inUse.empty());
}

void TestRigWindow::keyboardOnly()
{
    start();
    m_main->show();
    QApplication::setActiveWindow(m_main.get());
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    QTest::keyClick(m_main.get(), Qt::Key_Comma, Qt::ControlModifier);
    RigWindow *window = m_main->rigWindow();
    QVERIFY(window);
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The output page by its mnemonic, the mode by its label's.
    QTest::keyClick(window, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(window->tabs()->currentIndex(), 1);
    QWidget *mode = window->field(QStringLiteral("Uscita"), QStringLiteral("modo"));
    QLabel *modeLabel = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == mode)
            modeLabel = label;
    }
    const qsizetype at = modeLabel->text().indexOf(QLatin1Char('&'));
    const QChar letter = modeLabel->text().at(at + 1).toUpper();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter.unicode()), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), mode);
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(qobject_cast<QComboBox *>(mode)->currentData().toString(),
             QStringLiteral("mezzi passi"));
    // Tab walks on to the next field, and Enter presses OK, which applies and closes.
    QTest::keyClick(mode, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(),
             window->field(QStringLiteral("Uscita"), QStringLiteral("step")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!window->isVisible());
    QCOMPARE(fileBytes(settingsFile()), QByteArrayLiteral("[Uscita]\r\nmodo=mezzi passi\r\n"));
    QCOMPARE(m_main->outputConfig().mode, platform::OutputMode::HalfSteps);

    // Esc closes without a word when nothing changed.
    QTest::keyClick(m_main.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(window->isVisible());
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

void TestRigWindow::rampFigures()
{
    platform::MotorConfig motor;
    // No ramp: the top rate from the first step.
    QVERIFY(!rig::ComputeRampFigures(motor, 1000).ramped);
    motor.acceleration = 1000;
    motor.deceleration = 2000;
    // Up to 1000 steps/s from rest: a second, about 500 steps; down: about 250.
    const rig::RampFigures figures = rig::ComputeRampFigures(motor, 1000);
    QVERIFY(figures.ramped);
    QVERIFY(std::abs(figures.seconds - 1.0) < 0.01);
    QVERIFY(std::abs(double(figures.steps) - 500) <= 2);
    QVERIFY(std::abs(double(figures.stopSteps) - 250) <= 2);
    // Too long to walk: the closed form.
    motor.acceleration = 1;
    motor.deceleration = 1;
    const rig::RampFigures slow = rig::ComputeRampFigures(motor, 100000);
    QCOMPARE(slow.seconds, 100000.0);
    QCOMPARE(slow.steps, std::int64_t(5'000'000'000));
    // The slider's top rate: Edit6 at the rig's unit.
    QCOMPARE(rig::TopRate(5, 1000), 200.0);
    QCOMPARE(rig::TopRate(5, 500), 400.0);
    QCOMPARE(rig::TopRate(0, 1000), 0.0);
}

void TestRigWindow::englishTeachesTheFile()
{
    language::Install(language::Language::English);
    RigWindow *window = openWindow();
    const auto labelOf = [window](const char *section, const char *key) {
        QWidget *field = window->field(QLatin1String(section), QString::fromUtf8(key));
        return field ? field->accessibleName() : QString();
    };
    QCOMPARE(labelOf("Uscita", "modo"), QStringLiteral("Mode (modo)"));
    QCOMPARE(labelOf("Motore", "accelerazione"),
             QStringLiteral("Acceleration (accelerazione), steps/s\u00B2"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
    QStringList titles;
    for (int i = 0; i < window->tabs()->count(); ++i)
        titles << window->tabs()->tabText(i).remove(QLatin1Char('&'));
    QCOMPARE(titles,
             (QStringList{QStringLiteral("Port"), QStringLiteral("Output"), QStringLiteral("Motor"),
                          QStringLiteral("Inputs"), QStringLiteral("Tests")}));
    QCOMPARE(labelOf("Ingressi", "finecorsa avanti"),
             QStringLiteral("Forward limit switch (finecorsa avanti)"));
    QCOMPARE(combo("Ingressi", "home")->itemText(0), QStringLiteral("not wired"));
    auto *gear = m_main->findChild<QToolButton *>(QStringLiteral("sbSettings"));
    QCOMPARE(gear->accessibleName(), QStringLiteral("Settings"));
    language::Install(language::Language::Italian);
}

void TestRigWindow::saveAndExitStillWritesOnlyItsSixKeys()
{
    RigWindow *window = openWindow();
    combo("Uscita", "modo")->setCurrentIndex(1);
    QVERIFY(window->apply());
    const QByteArray applied = fileBytes(settingsFile());
    // A change left unapplied is not saved by the panel's own save.
    combo("Uscita", "modo")->setCurrentIndex(2);
    m_main->btnExitClick();
    const QByteArray saved = fileBytes(settingsFile());
    QVERIFY(saved.startsWith(applied));
    QVERIFY(!saved.contains("step/dir"));
    QVERIFY(saved.contains("[Indirizzo porta]"));
}

MORADEL_TEST_MAIN(TestRigWindow)
#include "TestRigWindow.moc"
