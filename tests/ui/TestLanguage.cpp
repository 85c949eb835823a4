// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's language: chosen from the user's languages, installed with Qt's own translation and
// the language's numbers, and the core's Italian texts translated for the window.
#include "platform/linux/LinuxHost.h"
#include "platform/linux/driver/PortDriver.h"
#include "settings/OutputSettings.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/ui/QtTestMain.h"
#include "ui/CoreTexts.h"
#include "ui/ErrorReport.h"
#include "ui/Help.h"
#include "ui/Language.h"
#include "ui/QtFileDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

using language::Language;

namespace {

constexpr const char *DriverFile = "/opt/moradel/tavrenio.sys";
constexpr const char *SettingsFile = "/opt/moradel/moradel.INI";

// The texts a child process reports, one "key=value" a line: how the program's start chose.
constexpr const char *ChildClass = "TestLanguageChild";

int reportLanguage(int, char **)
{
    const Language chosen = language::InstallFromSystem();
    const auto say = [](const char *key, const QString &value) {
        std::printf("%s=%s\n", key, value.toUtf8().constData());
    };
    say("language", chosen == Language::English ? QStringLiteral("en") : QStringLiteral("it"));
    say("number", QLocale().toString(39.98, 'f', 2));
    say("about", QCoreApplication::translate("TForm1", "Aggiornamenti sul sito: "));
    say("cancel", QCoreApplication::translate("QPlatformTheme", "Cancel"));
    return 0;
}
[[maybe_unused]] const bool childRegistered = uitest::registerTests(ChildClass, reportLanguage);

QMap<QString, QString> childReport(const QStringList &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name == QLatin1String("LANGUAGE") || name == QLatin1String("LANG") ||
            name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    }
    for (const QString &setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildClass)});
    QMap<QString, QString> report;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return report;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
        if (line.contains(u'='))
            report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return report;
}

bool qtHasItalian()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_it.qm"));
}

// The texts of a standard file dialog's buttons, as QtFileDialog sets it up.
QStringList fileDialogButtons(QString *filter = nullptr)
{
    QWidget owner;
    QtFileDialog open(QtFileDialog::Kind::Open, &owner);
    open.setExamplesFolder(QString());
    QStringList texts;
    open.setRunner([&](QFileDialog &dialog) {
        if (filter)
            *filter = dialog.nameFilters().join(u'|');
        if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *button : box->buttons())
                texts << button->text();
        }
        return false;
    });
    open.execute();
    texts.sort();
    return texts;
}

// A message of the core's, as the status bar's tooltip would get it.
using Scenario = std::function<void(support::FakeLinuxSystem &)>;

std::string driverText(const Scenario &scenario, int writes = 0)
{
    support::FakeLinuxSystem system;
    system.folders.insert("/dev");
    system.files[DriverFile] = "port = virtual\n";
    scenario(system);
    backends::DriverError error;
    const auto driver = backends::PortDriver::start(system, DriverFile, error,
                                                    {{SettingsFile, "il file delle impostazioni"}});
    if (!driver)
        return error.reason;
    for (int i = 0; i < writes; ++i)
        driver->write(0x378, 0, 1);
    return driver->description();
}

Scenario driverFileText(const std::string &text)
{
    return [text](support::FakeLinuxSystem &s) { s.files[DriverFile] = text; };
}

std::string outputProblems(const std::map<std::string, std::string> &keys)
{
    return settings::ParseOutputSettings([&keys](const std::string &key) {
               const auto found = keys.find(key);
               return found == keys.end() ? std::nullopt : std::optional(found->second);
           })
        .problems;
}

// Words that no English text has and every core message of the driver has some of.
const QRegularExpression &italianWords()
{
    static const QRegularExpression words(QStringLiteral(
        "\\b(il|la|le|lo|di|del|della|dei|al|alla|sul|nel|nella|da|dal|con|non|che|è|già|una|"
        "serve|manca|valore|riga|chiave|linea|linee|porta|porte|cartella|scritture?|Impossibile|"
        "Permesso|Nessun[ao]?|Attenzione|Porta|Linee|Accesso|Adattatore|Traccia|Dispositivo|"
        "Indirizzo|Questo|Il|La|Le|ammessi|correggere|usare|riavviare)\\b"));
    return words;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void chosen_data();
    void chosen();
    void chosenAtStart_data();
    void chosenAtStart();
    void windowTextsAndQtsOwn();
    void numbersFollowTheLanguage();

    void coreTextsTranslated_data();
    void coreTextsTranslated();
    void everyCoreMessageTranslated();
    void coreTableIsSound();
};

void TestLanguage::cleanupTestCase()
{
    language::Install(Language::Italian);
}

void TestLanguage::chosen_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<Language>("expected");
    const auto add = [](const char *name, QStringList languages, Language expected) {
        QTest::newRow(name) << languages << expected;
    };
    add("English", {"en-US", "en-Latn-US", "en"}, Language::English);
    add("British English", {"en-GB"}, Language::English);
    add("Italian", {"it-IT", "it"}, Language::Italian);
    add("Swiss Italian", {"it-CH"}, Language::Italian);
    add("German, then English", {"de-DE", "de", "en"}, Language::English);
    add("Italian before English", {"it", "en"}, Language::Italian);
    add("English before Italian", {"en", "it"}, Language::English);
    add("C", {"C"}, Language::Italian);
    add("French only", {"fr-FR", "fr"}, Language::Italian);
    add("nothing", {}, Language::Italian);
    add("not a language", {"xx-YY", "", "@"}, Language::Italian);
}

void TestLanguage::chosen()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(Language, expected);
    QCOMPARE(language::Choose(uiLanguages), expected);
}

// The program's start, from the variables a desktop or a shell sets: each row in a process of
// its own, which reads them once, as the program does.
void TestLanguage::chosenAtStart_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("expected");
    const auto add = [](const char *name, QStringList settings, const char *expected) {
        QTest::newRow(name) << settings << QString::fromLatin1(expected);
    };
    add("LANGUAGE=en", {"LANGUAGE=en"}, "en");
    add("LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, "en");
    add("LANGUAGE=de:en", {"LANGUAGE=de:en"}, "en");
    add("LANGUAGE=it:en", {"LANGUAGE=it:en"}, "it");
    add("LANGUAGE=pt_BR:en_GB", {"LANGUAGE=pt_BR:en_GB"}, "en");
    add("LC_ALL over LANG", {"LC_ALL=en_GB.UTF-8", "LANG=it_IT.UTF-8"}, "en");
    add("LC_MESSAGES over LANG", {"LC_MESSAGES=en_US.UTF-8", "LANG=it_IT.UTF-8"}, "en");
    add("LANGUAGE over LANG", {"LANGUAGE=it", "LANG=en_US.UTF-8"}, "it");
    add("LANG=it_IT.UTF-8", {"LANG=it_IT.UTF-8"}, "it");
    add("LANG=C", {"LANG=C"}, "it");
    add("LANG=POSIX", {"LANG=POSIX"}, "it");
    add("nothing set", {}, "it");
    add("LANG=fr_FR.UTF-8", {"LANG=fr_FR.UTF-8"}, "it");
    add("LANGUAGE=de, LANG=en_US.UTF-8", {"LANGUAGE=de", "LANG=en_US.UTF-8"}, "it");
}

void TestLanguage::chosenAtStart()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, expected);
    const QMap<QString, QString> report = childReport(settings);
    QCOMPARE(report.value("language"), expected);
    const bool english = expected == QLatin1String("en");
    QCOMPARE(report.value("number"), english ? QString("39.98") : QString("39,98"));
    QCOMPARE(report.value("about"),
             english ? QString("Updates on the site: ") : QString("Aggiornamenti sul sito: "));
    if (!english && !qtHasItalian())
        QFAIL("Qt's Italian translation is missing: install qt6-translations-l10n");
    QCOMPARE(report.value("cancel"), english ? QString("Cancel") : QString("Annulla"));
}

// The About window and the sequence dialogs in either language, Qt's buttons with them; the
// Italian texts are the sources themselves.
void TestLanguage::windowTextsAndQtsOwn()
{
    if (!qtHasItalian())
        QFAIL("Qt's Italian translation is missing: install qt6-translations-l10n");
    ErrorReport report;
    QList<QRect> shown[2]; // where the labels lie, in each language
    const auto labels = [&report, &shown](Language language) {
        TForm1 form(report);
        QStringList texts{form.windowTitle()};
        for (const char *name :
             {"Label1", "Label9", "Label3", "Label6", "Label7", "Label4", "Label2"}) {
            const QLabel *label = form.findChild<QLabel *>(QLatin1String(name));
            texts << label->text();
            shown[int(language)] << label->geometry();
        }
        return texts;
    };

    QCOMPARE(language::Install(Language::English), Language::English);
    QCOMPARE(language::Current(), Language::English);
    QCOMPARE(labels(Language::English),
             (QStringList{"About", "Moradel v" MORADEL_VERSION, "© 2026 Moradel Project",
                          "I/O port access: tavrenio driver",
                          "Updates on the site: ", "moradel.example.org",
                          "For the interface circuit, I recommend ", "LPT circuits"}));
    QString filter;
    QCOMPARE(fileDialogButtons(&filter), (QStringList{"&Open", "Cancel"}));
    QCOMPARE(filter, QString("Text files (*.txt)"));

    QCOMPARE(language::Install(Language::Italian), Language::Italian);
    QCOMPARE(language::Current(), Language::Italian);
    QCOMPARE(labels(Language::Italian),
             (QStringList{"About", "Moradel v" MORADEL_VERSION, "© 2026 Progetto Moradel",
                          "Accesso alla porta I/O: driver tavrenio",
                          "Aggiornamenti sul sito: ", "moradel.example.org",
                          "Per il circuito di interfaccia consiglio il sito di ", "Circuiti LPT"}));
    QCOMPARE(fileDialogButtons(&filter), (QStringList{"&Apri", "Annulla"}));
    QCOMPARE(filter, QString("File di testo (*.txt)"));

    // A label grows to its text: in English none lies wider than in Italian.
    for (qsizetype i = 0; i < shown[0].size(); ++i)
        QVERIFY2(shown[0][i].contains(shown[1][i]), qPrintable(QString::number(i)));
}

void TestLanguage::numbersFollowTheLanguage()
{
    language::Install(Language::English);
    QCOMPARE(QLocale().toString(39.98, 'f', 2), QString("39.98"));
    QCOMPARE(QLocale().name(), QString("en_US"));
    language::Install(Language::Italian);
    QCOMPARE(QLocale().toString(39.98, 'f', 2), QString("39,98"));
    QCOMPARE(QLocale().name(), QString("it_IT"));
}

// The core's texts as the core writes them, and their English: whole, with their parts kept, with
// inner texts translated in turn, one line after another, one sentence after another.
void TestLanguage::coreTextsTranslated_data()
{
    QTest::addColumn<QString>("italian");
    QTest::addColumn<QString>("english");
    const auto add = [](const char *name, const std::string &italian, const char *english) {
        QTest::newRow(name) << QString::fromStdString(italian) << QString::fromUtf8(english);
    };
    using support::FakeLinuxSystem;
    add("virtual port", driverText([](FakeLinuxSystem &) {}),
        "Virtual port at 378: no hardware connected, the values written stay in memory.");
    add("with a trace", driverText(driverFileText("port = virtual\ntrace = /tmp/t.txt\n")),
        "Virtual port at 378: no hardware connected, the values written stay in memory. Trace "
        "in /tmp/t.txt.");
    add("a dump left off",
        driverText(driverFileText("port = virtual\nbase = 278\nvcd = moradel.INI\n")),
        "Virtual port at 278: no hardware connected, the values written stay in memory. VCD left "
        "off: vcd in tavrenio.sys names /opt/moradel/moradel.INI, which is the settings file: "
        "name another file.");
    add("unknown key", driverText(driverFileText("port = virtual\nsconosciuta = 1\n")),
        "tavrenio.sys, line 2: unknown key 'sconosciuta' (the keys are port, device, base, allow, "
        "chip, lines, trace, tracens, vcd, vcdbus).");
    add("finer stamps", driverText(driverFileText("port = virtual\ntracens = forse\n")),
        "tavrenio.sys, line 2: tracens 'forse' is not valid: use yes or no.");
    add("no port", driverText(driverFileText("# vuoto\n")),
        "tavrenio.sys: the key port is missing: add port = virtual, ppdev, direct, gpio or ftdi.");
    add("unreadable driver file",
        driverText([](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EACCES; }),
        "Permission denied reading /opt/moradel/tavrenio.sys: make it readable (chmod a+r).");
    add("driver file read error",
        driverText([](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EIO; }),
        "Cannot read /opt/moradel/tavrenio.sys: device read or write error.");
    add("an error the panel has no words for",
        driverText([](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EREMOTEIO; }),
        "Cannot read /opt/moradel/tavrenio.sys: system error EREMOTEIO (Remote I/O error).");
    add("trace on a full disk", driverText([](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = virtual\ntrace = /tmp/t: a.txt\n";
            s.appendErrors["/tmp/t: a.txt"] = ENOSPC;
        }),
        "Cannot create the trace file /tmp/t: a.txt: disk full. Free some space or remove trace "
        "from tavrenio.sys.");
    add("writes lost on the way",
        driverText(
            [](FakeLinuxSystem &s) {
                s.files[DriverFile] = "port = ppdev\nbase = 378\n";
                s.parportWriteError = EIO;
            },
            3),
        "Parallel port /dev/parport0 at 378 (ppdev): data (378) and control (37A) registers. "
        "Warning: 3 writes did not reach the port /dev/parport0 (device read or write error): if "
        "the card was taken out, put it back and restart Moradel.");
    add("one write lost",
        driverText(
            [](FakeLinuxSystem &s) {
                s.files[DriverFile] = "port = ftdi\n";
                s.ftdiAdapters.insert("i:0x0403:0x6001");
                s.ftdiWriteError = ENODEV;
            },
            1),
        "FTDI adapter 'i:0x0403:0x6001' in bit-bang mode: its eight pins are D0-D7 of the data "
        "register at 378; the other registers are dropped. Warning: 1 write did not reach the "
        "adapter 'i:0x0403:0x6001' (no such device): if it was unplugged, plug it in again and "
        "restart Moradel.");
    add("a line the chip lacks", driverText([](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 17\n";
            s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 1};
        }),
        "Line 17 does not exist: gpiochip0 (sim) has 1 line, 0 to 0. Correct lines in "
        "tavrenio.sys.");
    add("a libftdi answer", driverText([](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ftdi\n";
            s.ftdiOpenErrors["i:0x0403:0x6001"] = EIO;
        }),
        "Cannot open the FTDI adapter 'i:0x0403:0x6001': libftdi says no.");
    add("[Uscita]",
        outputProblems({{"modo", "step/dir"}, {"step", "D9"}, {"driver", "xyz"}, {"unita", "5"}}),
        "[Uscita] step: value \"D9\" is not valid; accepted: D0 to D7, each line once only\n"
        "[Uscita] dir: missing (modo = step/dir); accepted: D0 to D7, each line once only\n"
        "[Uscita] driver: value \"xyz\" is not valid; accepted: a4988, drv8825, tmc2208, "
        "tmc2209, dm542\n"
        "[Uscita] unita: value \"5\" is not valid; accepted: microseconds, 100 to 1000\n"
        "The settings of [Uscita] are not applied: the panel writes the four phases as it has "
        "them, with delays in milliseconds.");
    add("the panel's English message", "Text exceeds memo capacity", "Text exceeds memo capacity");
    add("a text of no one's", "Qualcosa di nuovo: /tmp/x.", "Qualcosa di nuovo: /tmp/x.");
}

void TestLanguage::coreTextsTranslated()
{
    QFETCH(QString, italian);
    QFETCH(QString, english);
    const std::string core = italian.toStdString();
    language::Install(Language::Italian);
    QCOMPARE(TranslateCoreText(core), italian);
    language::Install(Language::English);
    QCOMPARE(TranslateCoreText(core), english);
}

// Every reason and description the driver gives, from every back end and every failure the tests
// can make, reaches an English panel in English and an Italian one byte for byte.
void TestLanguage::everyCoreMessageTranslated()
{
    using support::FakeLinuxSystem;
    std::vector<std::string> messages;
    const auto add = [&](const Scenario &scenario, int writes = 0) {
        messages.push_back(driverText(scenario, writes));
    };
    for (const int error : {ENOENT, ENOTDIR, EACCES, EISDIR, EFBIG, EINVAL, EIO, EREMOTEIO}) {
        add([error](FakeLinuxSystem &s) { s.readErrors[DriverFile] = error; });
        add([error](FakeLinuxSystem &s) {
            s.readErrors[DriverFile] = error;
            s.folders.erase("/opt/moradel");
        });
    }
    for (const std::string text :
         {"port = virtual\x01\n", "", "port = direct\n", "port = gpio\ndevice = /dev/x\n",
          "port = gpio\n", "port = ftdi\ndevice = /dev/x\n", "port = ppdev\ndevice = x\n", "port\n",
          "port = virtual\nport = virtual\n", "port =\n", "port = lpt\n",
          "port = virtual\nbase = 10000\n", "port = virtual\nvcdbus = forse\n",
          "port = direct\nallow = 37A-378\n", "port = gpio\nlines = 1 x\n",
          "port = gpio\nlines = 3 3\n", "port = virtual\ntrace = tavrenio.sys\n",
          "port = virtual\ntrace = /tmp/t\nvcd = /tmp/t\n"})
        add(driverFileText(text));
    for (const int error : {ENOENT, EACCES, EROFS, EISDIR, ENXIO, ENOSPC, EDQUOT, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = virtual\ntrace = /tmp/t.txt\n";
            s.appendErrors["/tmp/t.txt"] = error;
        });
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = virtual\nvcd = /tmp/d.vcd\n";
            s.appendErrors["/tmp/d.vcd"] = error;
        });
    }
    // ppdev
    for (const int error : {ENOENT, EACCES, EBUSY, ENXIO, ENOTTY, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ppdev\nbase = 378\n";
            s.parportOpenErrors["/dev/parport0"] = error;
        });
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ppdev\nbase = 378\n";
            s.claimError = error;
        });
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ppdev\nbase = 378\n";
            s.forwardError = error;
        });
    }
    add(driverFileText("port = ppdev\n"));
    add(driverFileText("port = ppdev\ndevice = /dev/lp\n"));
    add([](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = ppdev\n";
        s.files["/proc/sys/dev/parport/parport0/base-addr"] = "888\n";
        s.files["/proc/sys/dev/parport/parport0/devices/active"] = "lp0\n";
    });
    add(driverFileText("port = ppdev\nbase = 378\n"));
    // direct
    for (const int error : {EPERM, ENOSYS, EOPNOTSUPP, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = direct\nallow = 378-37A\n";
            s.iopermError = error;
        });
    }
    add([](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = direct\nallow = 378\n";
        s.files["/sys/kernel/security/lockdown"] = "none [integrity] confidentiality\n";
        s.iopermError = EPERM;
    });
    add(driverFileText("port = direct\nallow = 378-37A\n"));
    // gpio
    const FakeLinuxSystem::GpioChip chip{"gpiochip0", "pinctrl-bcm2711", 8};
    add(driverFileText("port = gpio\nlines = 1\n"));
    for (const int error : {EACCES, ENODEV, EIO}) {
        add([&, error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 1\n";
            s.gpioChips["/dev/gpiochip0"] = chip;
            s.gpioChips["/dev/gpiochip0"].openError = error;
        });
    }
    for (const int error : {ENOTTY, EIO}) {
        add([&, error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 1\n";
            s.gpioChips["/dev/gpiochip0"] = chip;
            s.gpioChips["/dev/gpiochip0"].infoError = error;
        });
    }
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nchip = altro\nlines = 1\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
    });
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nchip = altro\nlines = 1\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
        s.gpioChips["/dev/gpiochip0"].openError = EACCES;
    });
    add(driverFileText("port = gpio\nchip = altro\nlines = 1\n"));
    for (const std::uint32_t lines : {0u, 4u}) {
        add([&, lines](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 17 4\n";
            s.gpioChips["/dev/gpiochip0"] = chip;
            s.gpioChips["/dev/gpiochip0"].lines = lines;
        });
    }
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nlines = 1 2\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
        s.gpioChips["/dev/gpiochip0"].held = {{2, "gpio-keys"}};
    });
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nlines = 1 2\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
        s.gpioChips["/dev/gpiochip0"].held = {{2, ""}};
    });
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nlines = 1 2\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
        s.gpioChips["/dev/gpiochip0"].requestError = EIO;
    });
    for (const int writes : {0, 1, 2}) {
        add(
            [&](FakeLinuxSystem &s) {
                s.files[DriverFile] = "port = gpio\nlines = 17 18 27 22\ntrace = /tmp/t\n";
                s.gpioChips["/dev/gpiochip0"] = chip;
                s.gpioSetError = EIO;
            },
            writes);
    }
    // ftdi
    add(driverFileText("port = ftdi\n"));
    for (const int error : {EACCES, EBUSY, EINVAL, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ftdi\ndevice = i:0x0403:0x6015\n";
            s.ftdiOpenErrors["i:0x0403:0x6015"] = error;
        });
    }
    add([](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
        s.ftdiAdapters.insert("i:0x0403:0x6001");
        s.ftdiBitbangError = EIO;
    });
    add(
        [](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
            s.ftdiAdapters.insert("i:0x0403:0x6001");
            s.ftdiWriteError = EIO;
        },
        2);
    {
        FakeLinuxSystem system;
        messages.push_back(platform::LinuxHost(system).driverFailure());
    }
    // Any driver file at all, as in the driver's own tests.
    const std::vector<std::string> keys = {"port", "device", "base", "allow",  "trace",
                                           "chip", "lines",  "vcd",  "vcdbus", "x"};
    const std::vector<std::string> values = {
        "virtual", "ppdev", "direct", "gpio",  "ftdi",          "378",   "FFFF", "10000",
        "378-37A", "-",     "yes",    "t.txt", "/dev/parport0", "1 2 3", "",     "0x"};
    std::mt19937 random(20261216);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (auto lines = random() % 5; lines > 0; --lines)
            text += keys[random() % keys.size()] + " = " + values[random() % values.size()] + "\n";
        messages.push_back(driverText(driverFileText(text)));
    }

    int checked = 0;
    for (const std::string &message : messages) {
        const QString italian = QString::fromStdString(message);
        language::Install(Language::Italian);
        QCOMPARE(TranslateCoreText(message), italian);
        language::Install(Language::English);
        const QString english = TranslateCoreText(message);
        QVERIFY2(english != italian, qPrintable(italian));
        const QRegularExpressionMatch left = italianWords().match(english);
        QVERIFY2(!left.hasMatch(), qPrintable(left.captured() + " in: " + english));
        ++checked;
    }
    QVERIFY(checked > 500);
}

void TestLanguage::coreTableIsSound()
{
    QCOMPARE(CoreTextTableFaults(), QStringList());
}

MORADEL_TEST_MAIN(TestLanguage)
#include "TestLanguage.moc"
