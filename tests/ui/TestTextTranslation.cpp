// SPDX-License-Identifier: GPL-3.0-or-later
// The core's texts in the panel's language: each source translated by its context, its names
// (paths, keys, values, numbers) kept byte for byte whatever they hold, its inner texts translated
// in turn; the Italian panel shows the core's own bytes. Every message the driver can give is
// taken from the driver itself.
#include "platform/Text.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/driver/PortDriver.h"
#include "port/ddkint.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/RigProblems.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/ui/QtTestMain.h"
#include "ui/ErrorReport.h"
#include "ui/Language.h"
#include "ui/TextTranslation.h"

#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using language::Language;
using platform::Text;
using platform::TextArg;

// Qt carries test data rows as QVariant, so Text has to be a declared metatype before
// addColumn<Text> and QFETCH can use it. The macro specializes a Qt template and so stands at
// global scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(platform::Text)

namespace {

// Scenarios write to this same path, so replacing files[DriverFile] changes what driverText starts
// from. The settings file lies in the same folder on purpose: a relative "vcd = moradel.INI" then
// resolves to SettingsFile and is refused as a dump.
constexpr const char *DriverFile = "/opt/moradel/tavrenio.sys";
constexpr const char *SettingsFile = "/opt/moradel/moradel.INI";

using Scenario = std::function<void(support::FakeLinuxSystem &)>;

// What the driver says after a start from `driverFile`: why it did not start, or what it drives
// once `writes` writes went to the data register.
Text driverText(const Scenario &scenario, int writes = 0,
                const std::string &driverFile = DriverFile)
{
    // The fake begins with a driver file that works, and the scenario runs last, so it can
    // overwrite, break or erase that file. The system is declared before the driver and therefore
    // outlives it.
    support::FakeLinuxSystem system;
    system.folders.insert("/dev");
    system.files[driverFile] = "port = virtual\n";
    scenario(system);
    backends::DriverError error;
    // The last argument pairs a path the driver's outputs may not use with the text that names it.
    // That text becomes an inner text of the message, which is how "il file delle impostazioni"
    // comes out as "the settings file" in English.
    const auto driver = backends::PortDriver::start(
        system, driverFile, error,
        {{SettingsFile, MORADEL_TEXT("CoreTexts", "il file delle impostazioni")}});
    if (!driver)
        return error.reason;
    // The results of the writes are not looked at: a write that fails shows up only in the
    // description, as a count. With writes = 3 and a write error set, the text says that 3 writes
    // did not reach the port.
    for (int i = 0; i < writes; ++i)
        driver->write(0x378, 0, 1);
    // Taken after the writes, since the warning about lost ones is part of the description and
    // depends on how many there were.
    return driver->description();
}

// Makes the scenario that differs from the default only in the content of the driver file; the
// other faults of the fake stay unset.
Scenario driverFileText(const std::string &text)
{
    // The text is captured by value because callers pass temporaries, which may be gone by the
    // time the scenario runs.
    return [text](support::FakeLinuxSystem &s) { s.files[DriverFile] = text; };
}

// The problems of a settings section, where the settings hand them as a text of the core's.
template<typename Problems>
void addProblems(std::vector<Text> &messages, const Problems &problems)
{
    // The condition depends on the template parameter, so for another type the push_back is not
    // even compiled. The list then stays as it was and the test goes on without these messages.
    if constexpr (std::is_same_v<Problems, Text>)
        messages.push_back(problems);
}

// A row of the problems of a settings section, where the settings hand them as a text of the
// core's.
template<typename Problems>
void addProblemsRow(const char *name, const Problems &problems, const char *english)
{
    // For a type other than Text no row is made at all, so the test runs with one row fewer rather
    // than failing.
    if constexpr (std::is_same_v<Problems, Text>)
        QTest::newRow(name) << problems << QString::fromUtf8(english);
}

// Stands in for a section of the settings file. A key that is not in the map gives nullopt, which
// differs from a key present with an empty value: asked for "dir" when only "modo" and "step" are
// given, it says that the key is absent.
settings::SectionLookup section(const std::map<std::string, std::string> &keys)
{
    // The map is copied into the lambda, since the callers build it as a temporary.
    return [keys](const std::string &key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::nullopt : std::optional(found->second);
    };
}

// Words that no English text has and every core message has some of.
const QRegularExpression &italianWords()
{
    // Compiled once, at the first call. The word boundaries keep English words that merely contain
    // an Italian one from matching: "con" is not found in "control". Matching is case-sensitive,
    // which is why "il" and "Il" are both listed.
    static const QRegularExpression words(QStringLiteral(
        "\\b(il|la|le|lo|di|del|della|dei|al|alla|sul|nel|nella|da|dal|con|non|che|è|già|una|"
        "serve|manca|valore|riga|chiave|linea|linee|porta|porte|cartella|scritture?|Impossibile|"
        "Permesso|Nessun[ao]?|Attenzione|Porta|Linee|Accesso|Adattatore|Traccia|Dispositivo|"
        "Indirizzo|Questo|Il|La|Le|ammessi|correggere|usare|riavviare|valido|sconosciut[oa])\\b"));
    return words;
}

// The text with every name put as a mark, so that what is left is the sentence alone.
Text withoutNames(const Text &text)
{
    // Works on a copy and goes down into inner texts, so names at any depth are masked while the
    // nesting and the sources stay. Without this, a path such as "a. Traccia in b.vcd" would be
    // taken for a sentence left in Italian.
    Text bare = text;
    for (TextArg &arg : bare.args) {
        if (arg.isName())
            arg.name = "\x01";
        else
            arg.text.front() = withoutNames(arg.text.front());
    }
    if (!bare.translatable())
        bare.source = text.source; // a layout is not a sentence to check
    return bare;
}

// Appends to the caller's list in argument order, going into an inner text where it stands.
// Repeated names are kept, and the list is not cleared first.
void namesOf(const Text &text, std::vector<std::string> &names)
{
    for (const TextArg &arg : text.args) {
        if (arg.isName())
            names.push_back(arg.name);
        else
            namesOf(arg.text.front(), names);
    }
}

// The sources that the English translation lacks, of the text and of those inside it.
void untranslated(const QTranslator &english, const Text &text, QStringList &missing)
{
    // Asks the given translator directly. The usual tr route gives back the source when an entry
    // is lacking, which would hide the very gap looked for here; QTranslator gives an empty string
    // instead.
    if (text.translatable()) {
        // A count picks the plural form, as in "1 write" against "3 writes"; -1 is Qt's value for
        // a text without one.
        const int n = text.count ? int(*text.count) : -1;
        if (english.translate(text.context, text.source.c_str(), nullptr, n).isEmpty())
            missing << QString::fromUtf8(text.source);
    }
    // Arguments are walked even when the text itself is not translatable: a layout made by
    // Text::Join has no entry of its own, but the sentences it holds do.
    for (const TextArg &arg : text.args) {
        if (!arg.isName())
            untranslated(english, arg.text.front(), missing);
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, calling textsInEnglish once
// for each row that its _data slot makes. The tests switch the language of the whole process, so a
// test has to install the one it needs and not rely on what the one before it left.
class TestTextTranslation : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void textsInEnglish_data();
    void textsInEnglish();
    void everyCoreMessageTranslated();
    void errorReportShowsTheCoresText();
};

void TestTextTranslation::cleanupTestCase()
{
    // The tests above end with English installed; this puts Italian back once the last of them has
    // run.
    language::Install(Language::Italian);
}

// The core's texts as the driver gives them, and their English: whole, their names kept, their
// inner texts translated in turn, one sentence after another. Among them paths and values that
// read like the sentences around them, or like their placeholders, or that hold what a C string
// or a line would end at: shown as they are, in either language.
void TestTextTranslation::textsInEnglish_data()
{
    // The column names and types have to match the QFETCH lines of textsInEnglish, which look the
    // values up by name at run time.
    QTest::addColumn<Text>("text");
    QTest::addColumn<QString>("english"); // empty: the names are checked alone
    using support::FakeLinuxSystem;
    // The expected English is read as a C string, so it would end at a NUL; a row whose text holds
    // one has to pass "" and rely on the check of its names.
    const auto add = [](const char *name, const Text &text, const char *english) {
        QTest::newRow(name) << text << QString::fromUtf8(english);
    };
    // An empty scenario leaves driverText's own driver file, "port = virtual" with no base, and
    // the description then gives 378 as the address.
    add("virtual port", driverText([](FakeLinuxSystem &) {}),
        "Virtual port at 378: no hardware connected, the values written stay in memory.");
    add("with a trace", driverText(driverFileText("port = virtual\ntrace = /tmp/t.txt\n")),
        "Virtual port at 378: no hardware connected, the values written stay in memory. Trace "
        "in /tmp/t.txt.");
    // A dump that may not be written does not stop the driver: the result is still a description,
    // with the refusal added as a further sentence. The relative name is taken from the driver
    // file's folder, which makes it the settings file.
    add("a dump left off",
        driverText(driverFileText("port = virtual\nbase = 278\nvcd = moradel.INI\n")),
        "Virtual port at 278: no hardware connected, the values written stay in memory. VCD left "
        "off: vcd in tavrenio.sys names /opt/moradel/moradel.INI, which is the settings file: "
        "name another file.");
    add("unknown key", driverText(driverFileText("port = virtual\nsconosciuta = 1\n")),
        "tavrenio.sys, line 2: unknown key 'sconosciuta' (the keys are port, device, base, allow, "
        "chip, lines, ingressi, antirimbalzo, trace, tracens, vcd, vcdbus, finecorsa avanti, "
        "finecorsa indietro, home, emergenza).");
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
    // An errno without wording of its own falls back to its symbol and the system's description of
    // it, both shown as they are.
    add("an error the panel has no words for",
        driverText([](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EREMOTEIO; }),
        "Cannot read /opt/moradel/tavrenio.sys: system error EREMOTEIO (Remote I/O error).");
    // The path holds a colon and a space, the same signs that part the path from the reason in the
    // sentence around it.
    add("trace on a full disk", driverText([](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = virtual\ntrace = /tmp/t: a.txt\n";
            s.appendErrors["/tmp/t: a.txt"] = ENOSPC;
        }),
        "Cannot create the trace file /tmp/t: a.txt: disk full. Free some space or remove trace "
        "from tavrenio.sys.");
    // Three failed writes ask for the plural form of the warning; the next row makes one, for the
    // singular.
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
    // The fake chip has a single line, so the range shown is 0 to 0, the last number being the
    // count less one, and "1 line" takes the singular.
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
    // Each key shows another kind of problem: D9 lies outside D0 to D7, dir is absent although
    // modo asks for it, xyz is not among the drivers, and 5 is below the 100 to 1000 accepted. The
    // report puts one problem on a line and ends with what follows from them.
    addProblemsRow(
        "[Uscita]",
        settings::ParseOutputSettings(
            section({{"modo", "step/dir"}, {"step", "D9"}, {"driver", "xyz"}, {"unita", "5"}}))
            .report(true),
        "[Uscita] step: value \"D9\" is not valid; accepted: D0 to D7, each line once "
        "only\n"
        "[Uscita] dir: missing (modo = step/dir); accepted: D0 to D7, each line once "
        "only\n"
        "[Uscita] driver: value \"xyz\" is not valid; accepted: a4988, drv8825, "
        "tmc2208, tmc2209, dm542\n"
        "[Uscita] unita: value \"5\" is not valid; accepted: microseconds, 100 to 1000\n"
        "The settings of [Uscita] are not applied: the panel moves nothing until they are "
        "corrected.");
    add("a name alone", Text::Verbatim("Text exceeds memo capacity"), "Text exceeds memo capacity");
    // The names are themselves placeholders. If arguments were put in one after another over the
    // text already filled, a "%2" brought in by a name could be replaced in its turn; here both
    // have to come out unchanged.
    add("a layout of texts",
        Text::Join({Text::Verbatim("Qualcosa: /tmp/x."),
                    Text(MORADEL_TEXT("CoreTexts", "Traccia in %1."), {TextArg::Name("%2")}),
                    Text(MORADEL_TEXT("CoreTexts", "VCD in %1."), {TextArg::Name("%1")})},
                   "\n"),
        "Qualcosa: /tmp/x.\nTrace in %2.\nVCD in %1.");
    // The file name contains the start of a real trace sentence, which translating by searching
    // the finished text would turn into English. Only the sentence around it may change.
    add("a dump whose path reads like a sentence",
        driverText(driverFileText("port = virtual\nvcd = a. Traccia in b.vcd\n")),
        "Virtual port at 378: no hardware connected, the values written stay in memory. VCD in "
        "/opt/moradel/a. Traccia in b.vcd.");
    // Besides %1 and %2 this tries %n, the mark that Qt replaces with a count in plural texts.
    add("a placeholder in a path",
        driverText(driverFileText("port = virtual\ntrace = %1 %2.txt\nvcd = /tmp/%n.vcd\n")),
        "Virtual port at 378: no hardware connected, the values written stay in memory. Trace in "
        "/opt/moradel/%1 %2.txt. VCD in /tmp/%n.vcd.");
    add("a value holding quotes", driverText(driverFileText("port = 'vir\"tual': x\n")),
        "tavrenio.sys, line 1: port ''vir\"tual': x' is not valid: use virtual, ppdev, direct, "
        "gpio or ftdi.");
    add("a program folder named like a sentence",
        driverText(
            [](FakeLinuxSystem &s) {
                s.folders.insert("/opt/Prove. Banco 2");
                // driverText has already put a driver file at this path, so it must be erased for
                // the file to be missing, while its folder stays.
                s.files.erase("/opt/Prove. Banco 2/tavrenio.sys");
            },
            0, "/opt/Prove. Banco 2/tavrenio.sys"),
        "Driver file /opt/Prove. Banco 2/tavrenio.sys missing: build again (cmake --build build) "
        "or copy data/tavrenio.sys there.");
    add("a driver file whose folder holds a line break",
        driverText(
            [](FakeLinuxSystem &s) {
                // The second half of the folder's name starts with "Il", one of the words searched
                // for, so this row passes only because withoutNames masks the path first.
                s.folders.insert("/tmp/riga\nIl driver");
                s.readErrors["/tmp/riga\nIl driver/tavrenio.sys"] = EACCES;
            },
            0, "/tmp/riga\nIl driver/tavrenio.sys"),
        "Permission denied reading /tmp/riga\nIl driver/tavrenio.sys: make it readable (chmod "
        "a+r).");
    // The length is given because a std::string made from a bare literal would stop at the NUL: 16
    // bytes here, against 14 without it. The expected English is empty, so the row checks that the
    // whole path, NUL and "b" included, is in the text shown.
    add("a NUL in a path",
        driverText(
            [](FakeLinuxSystem &s) { s.readErrors[std::string("/opt/moradel/a\0b", 16)] = EIO; }, 0,
            std::string("/opt/moradel/a\0b", 16)),
        "");
    // Five hexadecimal digits: 12345 is above FFFF, the highest address accepted.
    add("a line of the driver file", driverText(driverFileText("port = virtual\nbase = 12345\n")),
        "tavrenio.sys, line 2: base '12345' is not valid: it needs a hexadecimal address from 0 to "
        "FFFF, such as 378.");
}

// Shows the same text in both languages. In Italian it must equal the core's own bytes; in English
// it must match the row's text, hold each name unchanged, and have no Italian word left once the
// names are masked.
void TestTextTranslation::textsInEnglish()
{
    QFETCH(Text, text);
    QFETCH(QString, english);
    language::Install(Language::Italian);
    const std::string italian = text.italian();
    // Converted with its size, so that a NUL inside a name does not cut the expected text short;
    // the names below are converted in the same way.
    QCOMPARE(TranslateText(text), QString::fromUtf8(italian.data(), qsizetype(italian.size())));
    language::Install(Language::English);
    const QString shown = TranslateText(text);
    if (!english.isEmpty())
        QCOMPARE(shown, english);
    std::vector<std::string> names;
    namesOf(text, names);
    for (const std::string &name : names) {
        const QString kept = QString::fromUtf8(name.data(), qsizetype(name.size()));
        QVERIFY2(shown.contains(kept), qPrintable(kept + " not in: " + shown));
    }
    const QRegularExpressionMatch left = italianWords().match(TranslateText(withoutNames(text)));
    QVERIFY2(!left.hasMatch(), qPrintable(left.captured() + " in: " + shown));
}

// Every reason and description the driver gives, from every back end and every failure the tests
// can make, reaches an English panel in English, its names as they are, and an Italian one byte
// for byte.
void TestTextTranslation::everyCoreMessageTranslated()
{
    using support::FakeLinuxSystem;
    // All messages are gathered first and checked by one loop at the end, so a new scenario only
    // needs to be added here to go through the same checks.
    std::vector<Text> messages;
    const auto add = [&](const Scenario &scenario, int writes = 0) {
        messages.push_back(driverText(scenario, writes));
    };
    // 9999 is no errno of the system and tries the wording for a number without a name. Each error
    // is made twice, with the driver file's folder and without it, so that a reason that looks at
    // the folder is covered too.
    for (const int error : {ENOENT, ENOTDIR, EACCES, EISDIR, EFBIG, EINVAL, EIO, EREMOTEIO, 9999}) {
        add([error](FakeLinuxSystem &s) { s.readErrors[DriverFile] = error; });
        add([error](FakeLinuxSystem &s) {
            s.readErrors[DriverFile] = error;
            s.folders.erase("/opt/moradel");
        });
    }
    // Every meaning of an errno the reasons give.
    for (const int error : {EPERM,  ENOENT,       EINTR,  EIO,        ENXIO,   EAGAIN,    ENOMEM,
                            EACCES, EBUSY,        EEXIST, ENODEV,     ENOTDIR, EISDIR,    EINVAL,
                            ENFILE, EMFILE,       ENOTTY, ETXTBSY,    EFBIG,   ENOSPC,    EROFS,
                            ELOOP,  ENAMETOOLONG, ENOSYS, EOPNOTSUPP, EDQUOT,  EREMOTEIO, 9999})
        messages.push_back(backends::errnoMeaning(error));
    // One fault for each text, among them a control byte, an empty file, a key without a value, a
    // key given twice, a range that runs backwards, a line named twice and outputs that name the
    // program's own files or each other. The last text is valid and gives a description with both
    // a trace and a dump.
    for (const std::string text : {"port = virtual\x01\n",
                                   "",
                                   "port = direct\n",
                                   "port = gpio\ndevice = /dev/x\n",
                                   "port = gpio\n",
                                   "port = ftdi\ndevice = /dev/x\n",
                                   "port = ppdev\ndevice = x\n",
                                   "port\n",
                                   "port = virtual\nport = virtual\n",
                                   "port =\n",
                                   "port = lpt\n",
                                   "port = virtual\nbase = 10000\n",
                                   "port = virtual\nvcdbus = forse\n",
                                   "port = virtual\ntracens = forse\n",
                                   "port = direct\nallow = 37A-378\n",
                                   "port = gpio\nlines = 1 x\n",
                                   "port = gpio\nlines = 3 3\n",
                                   "port = virtual\nchiave = 1\n",
                                   "port = virtual\ntrace = tavrenio.sys\n",
                                   "port = virtual\nvcd = moradel.INI\n",
                                   "port = virtual\ntrace = /tmp/t\nvcd = /tmp/t\n",
                                   "port = virtual\ntrace = /tmp/t\nvcd = /tmp/d\n"})
        add(driverFileText(text));
    // The trace and the dump fail separately, since each has its own sentence for a file that
    // cannot be created.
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
        // The three scenarios fail one step each, in opening the port, claiming it and setting its
        // direction, with the steps that are not named left to succeed.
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
        // The kernel gives this address in decimal: 888 is the 378 that the driver file writes in
        // hexadecimal. The file below says that lp0 is using the port.
        s.files["/proc/sys/dev/parport/parport0/base-addr"] = "888\n";
        s.files["/proc/sys/dev/parport/parport0/devices/active"] = "lp0\n";
    });
    // No write, one and several: the description before any loss, then the singular and the plural
    // of the warning.
    for (const int writes : {0, 1, 3}) {
        add(
            [](FakeLinuxSystem &s) {
                s.files[DriverFile] = "port = ppdev\nbase = 378\n";
                s.parportWriteError = EIO;
            },
            writes);
    }
    // direct
    for (const int error : {EPERM, ENOSYS, EOPNOTSUPP, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = direct\nallow = 378-37A\n";
            s.iopermError = error;
        });
    }
    add([](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = direct\nallow = 378\n";
        // The square brackets mark the mode in force, so this system is locked down for integrity
        // while the request for the ports fails with EPERM.
        s.files["/sys/kernel/security/lockdown"] = "none [integrity] confidentiality\n";
        s.iopermError = EPERM;
    });
    add(driverFileText("port = direct\nallow = 378-37A\n"));
    // gpio
    const FakeLinuxSystem::GpioChip chip{"gpiochip0", "pinctrl-bcm2711", 32};
    add(driverFileText("port = gpio\nlines = 1\n"));
    for (const int error : {EACCES, ENODEV, EIO}) {
        // The chip is captured by reference, which holds because add runs the scenario before it
        // returns. The fault is set on the copy in the map, so the shared chip stays as it is for
        // the scenarios after it.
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
    // A chip name that matches nothing, in three settings: with a chip that can be read, with one
    // that refuses to open, and with no chip at all.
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
    // Lines count from 0, so 17 is beyond the end in all three cases, and 4 is too, even on the
    // chip with four lines. The counts try a chip with no lines, the singular and the plural.
    for (const std::uint32_t lines : {0u, 1u, 4u}) {
        add([&, lines](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 17 4\n";
            s.gpioChips["/dev/gpiochip0"] = chip;
            s.gpioChips["/dev/gpiochip0"].lines = lines;
        });
    }
    // A line can be held by a user that gave no name, hence the empty holder.
    for (const char *holder : {"gpio-keys", ""}) {
        add([&, holder](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = gpio\nlines = 1 2\n";
            s.gpioChips["/dev/gpiochip0"] = chip;
            s.gpioChips["/dev/gpiochip0"].held = {{2, holder}};
        });
    }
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
    add([&](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nlines = 5\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
    });
    // ftdi
    add(driverFileText("port = ftdi\n"));
    for (const int error : {EACCES, EBUSY, EINVAL, EIO}) {
        add([error](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = ftdi\ndevice = i:0x0403:0x6015\n";
            s.ftdiOpenErrors["i:0x0403:0x6015"] = error;
        });
    }
    // Here the adapter is found and opens, and the failure comes only when it is switched to
    // bit-bang mode.
    add([](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
        s.ftdiAdapters.insert("i:0x0403:0x6001");
        s.ftdiBitbangError = EIO;
    });
    for (const int writes : {0, 1, 2}) {
        add(
            [](FakeLinuxSystem &s) {
                s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
                s.ftdiAdapters.insert("i:0x0403:0x6001");
                s.ftdiWriteError = EIO;
            },
            writes);
    }
    // Why nothing runs, and the program's own files that an output may not name.
    {
        FakeLinuxSystem system;
        platform::LinuxHost host(system);
        // Asked before anything is installed or started, for the reason given when no driver has
        // run yet.
        messages.push_back(host.driverFailure());
        system.files[DriverFile] = "port = virtual\ntrace = /tmp/w\nvcd = moradel.INI\n";
        // Names the trace and the dump of the driver file above as the program's own files. It has
        // to come before the start, when the driver decides which outputs to leave off.
        host.setProgramFiles(SettingsFile, "/tmp/w");
        // The second name differs from the driver file's, to see what the host answers after a
        // start under another name.
        for (const char *name : {"tavrenio", "altro"}) {
            QCOMPARE(ddkint::InstallDriverService(host, DriverFile, name), 0u);
            ddkint::StartDriverService(host, name);
        }
        messages.push_back(host.driverDescription());
        messages.push_back(host.driverFailure());
    }
    // The settings' own sections, once their problems are texts of the core's.
    addProblems(
        messages,
        settings::ParseOutputSettings(
            section({{"modo", "step/dir"}, {"step", "D9"}, {"driver", "xyz"}, {"unita", "5"}}))
            .report(true));
    addProblems(messages, settings::ParseMotorSettings(
                              section({{"accelerazione", "abc"}, {"arresto", "lento"}}))
                              .report(true));
    // Taken from a list that the settings themselves give, so these texts need no scenario to
    // bring them about.
    for (const Text &problem : settings::EveryRigProblemText())
        messages.push_back(problem);
    // Any driver file at all, as in the driver's own tests.
    const std::vector<std::string> keys = {"port", "device", "base", "allow",  "trace",
                                           "chip", "lines",  "vcd",  "vcdbus", "x"};
    const std::vector<std::string> values = {
        "virtual", "ppdev", "direct", "gpio",  "ftdi",          "378",   "FFFF", "10000",
        "378-37A", "-",     "yes",    "t.txt", "/dev/parport0", "1 2 3", "",     "0x"};
    // The fixed seed makes the same files at each run of the same build, so a failure can be
    // repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // From none to four lines. Keys may repeat and values need not suit their keys, so most
        // kinds of refusal can come up, and so can files that start.
        for (auto lines = random() % 5; lines > 0; --lines)
            text += keys[random() % keys.size()] + " = " + values[random() % values.size()] + "\n";
        messages.push_back(driverText(driverFileText(text)));
    }

    // A translator of its own, not installed, so that untranslated can ask it for an entry and see
    // when there is none.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/moradel_en.qm")));
    int checked = 0;
    for (const Text &message : messages) {
        QVERIFY(!message.empty());
        const std::string bytes = message.italian();
        const QString italian = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        language::Install(Language::Italian);
        QCOMPARE(TranslateText(message), italian);
        language::Install(Language::English);
        QStringList missing;
        untranslated(english, message, missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        const QString shown = TranslateText(message);
        // An English text equal to the Italian one means that nothing was translated, even where
        // no word of the list gives it away.
        QVERIFY2(shown != italian, qPrintable(italian));
        const QString sentence = TranslateText(withoutNames(message));
        const QRegularExpressionMatch left = italianWords().match(sentence);
        QVERIFY2(!left.hasMatch(), qPrintable(left.captured() + " in: " + shown));
        ++checked;
    }
    // Guards against a loop that passes because it had little to check: the random files give 400
    // messages, so the scenarios and lists above must bring more than 100.
    QVERIFY(checked > 500);
}

// The window's report of an error that carries a text of the core's: the text in the panel's
// language, whole, a NUL and quotes in its names included; any other error as its message says.
void TestTextTranslation::errorReportShowsTheCoresText()
{
    // Ten bytes: 250, a NUL, then xx, a space and "b" with its quotes. The final quote matters as
    // well: it sorts before the full stop, so the Italian text, which ends with this name, gets
    // none, while the English one ends in a letter and does.
    const std::string value("250\0xx \"b\"", 10);
    const Text text(MORADEL_TEXT("CoreTexts", "manca il valore di %1"), {TextArg::Name(value)});
    ErrorReport report;
    QStringList shown;
    // The presenter takes the place of the window's dialog and keeps what would be shown, in
    // order, for the comparison at the end.
    report.setPresenter([&shown](const QString &t) { shown << t; });
    const QString name = QString::fromUtf8(value.data(), qsizetype(value.size()));
    for (const Language language : {Language::Italian, Language::English}) {
        language::Install(language);
        // The report runs the action and catches what it throws. A TextError still carries its
        // Text, which can be translated at that moment; the runtime_error below has only a
        // message, shown alike in both languages.
        report.run([&text] { throw platform::TextError(text); });
        report.run([] { throw std::runtime_error("'$' is not a valid integer value"); });
    }
    // A full stop only after a character that sorts after it, as for every report.
    QCOMPARE(shown,
             (QStringList{QStringLiteral("manca il valore di ") + name,
                          QStringLiteral("'$' is not a valid integer value."),
                          QStringLiteral("the value of ") + name + QStringLiteral(" is missing."),
                          QStringLiteral("'$' is not a valid integer value.")}));
}

MORADEL_TEST_MAIN(TestTextTranslation)
#include "TestTextTranslation.moc"
