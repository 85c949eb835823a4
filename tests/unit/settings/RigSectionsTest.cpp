// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.h"
#include "settings/InputSettings.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"
#include "settings/ProfileFile.h"
#include "settings/RigKeys.h"
#include "settings/RigProblems.h"
#include "settings/Settings.h"
#include "settings/StartSettings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace settings;
using platform::Text;

namespace {

// Checks the hand-written sections of the settings file across their readers, and the table of
// keys behind them. The RigSections tests feed one ProfileDocument to ParseOutputSettings and
// ParseMotorSettings and compare problem lines, configurations and refusesMotion. The RigKeyTable
// tests start from RigKeys and check that lookups, ranges, defaults, documentation rows and
// WriteRigValue agree with it. Problems are held as Text objects and turned into Italian only to
// be compared, and the helpers here do that or collect their names. A key added to the table is
// thus picked up by several loops without a change here.
std::vector<std::string> italian(const std::vector<Text> &lines)
{
    std::vector<std::string> out;
    for (const Text &line : lines)
        out.push_back(line.italian());
    return out;
}

// Every name a text carries, its nested texts' too.
void namesOf(const Text &text, std::set<std::string> &names)
{
    // An argument is either a name, kept as it is, or a nested text in arg.text, whose front is
    // followed down. Without the recursion, names inside a nested text would be missed.
    for (const platform::TextArg &arg : text.args) {
        if (arg.isName())
            names.insert(arg.name);
        else
            namesOf(arg.text.front(), names);
    }
}

// The ending of report(true). report(false) closes with another sentence, for a panel that goes on
// driving without the section, and the tests compare both.
const char *const RefusedUscita = "Le impostazioni di [Uscita] non sono applicate: il pannello "
                                  "non muove il motore finché non sono corrette.";
const char *const RefusedMotore = "Le impostazioni di [Motore] non sono applicate: il pannello "
                                  "non muove il motore finché non sono corrette.";

} // namespace

// Today's words, pinned before the problems became texts: each line, and the closing sentence of
// a panel that drives its own rig instead.
TEST(RigSections, TodaysProblemsKeepTheirItalianBytes)
{
    // Both sections are in one document and are read from it in turn, so each reader must also
    // leave the other's mistakes alone.
    const ProfileDocument document("[Uscita]\r\nmodo=step/dir\r\nstep=D9\r\ndriver=l298\r\n"
                                   "steplen=lungo\r\nunit\xE0=99\r\npassi per giro=0\r\n"
                                   "[Motore]\r\narresto=dolce\r\nvelocita iniziale=200000\r\n"
                                   "accelerazione massima=0\r\n");
    const OutputSettings output = ParseOutputSettings(document);
    // The lines follow the reader's order, not the file's: the unit stands before "passi per giro"
    // in the document and after it here.
    EXPECT_EQ(output.report(false).italian(),
              "[Uscita] step: valore \"D9\" non valido; ammessi: da D0 a D7, ogni linea una volta "
              "sola\n"
              "[Uscita] dir: manca (modo = step/dir); ammessi: da D0 a D7, ogni linea una volta "
              "sola\n"
              "[Uscita] driver: valore \"l298\" non valido; ammessi: a4988, drv8825, tmc2208, "
              "tmc2209, dm542\n"
              "[Uscita] steplen: valore \"lungo\" non valido; ammessi: nanosecondi, da 0 a "
              "1000000\n"
              "[Uscita] passi per giro: valore \"0\" non valido; ammessi: da 1 a 1000000\n"
              "[Uscita] unit\u00E0: valore \"99\" non valido; ammessi: microsecondi, da 100 a "
              "1000\n"
              "Le impostazioni di [Uscita] non sono applicate: il pannello scrive le quattro "
              "fasi come le ha, con ritardi in millisecondi.");
    // The plain string is the report(false) version. Who needs the wording for a panel that
    // refuses to move has to ask for report(true).
    EXPECT_EQ(output.problems, output.report(false).italian());
    // accelerazione gets a line although the file never mentions it, because arresto and velocita
    // iniziale depend on it. The limit "accelerazione massima" would not need it.
    const MotorSettings motor = ParseMotorSettings(document);
    EXPECT_EQ(motor.report(false).italian(),
              "[Motore] velocita iniziale: valore \"200000\" non valido; ammessi: passi/s, da 0 a "
              "100000\n"
              "[Motore] arresto: valore \"dolce\" non valido; ammessi: immediato, rampa\n"
              "[Motore] accelerazione massima: valore \"0\" non valido; ammessi: passi/s\u00B2, "
              "da 1 a 10000000\n"
              "[Motore] accelerazione: manca; le altre chiavi della rampa valgono solo con essa; "
              "ammessi: passi/s\u00B2, da 1 a 10000000\n"
              "Le impostazioni di [Motore] non sono applicate: il motore parte e si ferma senza "
              "rampa.");
    // Each line is a text of its own with the key as a name, and the report is those lines.
    for (const Text &line : output.lines) {
        // The context is the group under which translations of these texts are looked up. A line
        // with another one would stay untranslated.
        EXPECT_STREQ(line.context, "RigSettings");
        std::set<std::string> names;
        namesOf(line, names);
        // The section must be an argument, not part of the sentence, so that a translation cannot
        // alter a word the user has to find in the file.
        EXPECT_TRUE(names.count("Uscita")) << line.italian();
    }
}

TEST(RigSections, APresentButWrongSectionRefusesMotionAndSaysSo)
{
    // The two flags are separate: a mistake in one section must not make the other refuse. The
    // fourth file has "acelerazione" in both, unknown in each, so both refuse; the last file is
    // good and neither does.
    const struct
    {
        const char *file;
        bool output;
        bool motor;
    } cases[] = {
        {"[Uscita]\r\nmodo=step/dir\r\nstep=D0\r\ndir=D9\r\n", true, false},
        // A bad [Motore] value used to drop the limits and let the motor run unramped.
        {"[Motore]\r\naccelerazione=abc\r\nfrequenza di avvio=300\r\n", false, true},
        {"[Motore]\r\narresto=lento\r\n", false, true},
        {"[Uscita]\r\nacelerazione=2000\r\n[Motore]\r\nacelerazione=2000\r\n", true, true},
        {"[Uscita]\r\nmodo=fasi\r\n[Motore]\r\naccelerazione=2000\r\n", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileDocument document(c.file);
        const OutputSettings output = ParseOutputSettings(document);
        const MotorSettings motor = ParseMotorSettings(document);
        EXPECT_EQ(output.refusesMotion, c.output);
        EXPECT_EQ(motor.refusesMotion, c.motor);
        if (c.output) {
            // The good keys of a refused section are dropped as well: in the first case modo and
            // step are right, and the mode still goes back to the default.
            EXPECT_TRUE(output.config == platform::OutputConfig{});
            const std::string report = output.report(true).italian();
            // Takes the last line of the report. Without a line break rfind gives npos, npos + 1
            // is 0, and the whole text is compared.
            EXPECT_EQ(report.substr(report.rfind('\n') + 1), RefusedUscita);
        }
        if (c.motor) {
            EXPECT_EQ(motor.config, platform::MotorConfig{});
            const std::string report = motor.report(true).italian();
            EXPECT_EQ(report.substr(report.rfind('\n') + 1), RefusedMotore);
        }
        // With no problems the report is empty, closing sentence included, so an empty report can
        // be used to mean that there is nothing to show.
        EXPECT_EQ(output.report(true).empty(), !c.output);
        EXPECT_EQ(motor.report(true).empty(), !c.motor);
    }
}

TEST(RigSections, UnknownKeysAreReportedWithTheClosestKnownKey)
{
    // The guess forgives a letter, blanks or an accent, but the key is not accepted in its place:
    // "passi  per  giro" with double blanks is close to a known key and still unknown. The key is
    // quoted with the blanks and capitals of the file.
    const struct
    {
        const char *file;
        const char *line;
    } cases[] = {
        {"[Motore]\r\naccelerazione=2000\r\nvelocit\xE0 inziale = 200\r\n",
         "[Motore] velocit\u00E0 inziale: chiave sconosciuta; forse velocit\u00E0 iniziale?"},
        {"[Motore]\r\nacelerazione = 2000\r\n",
         "[Motore] acelerazione: chiave sconosciuta; forse accelerazione?"},
        {"[Uscita]\r\npassi  per  giro = 400\r\n",
         "[Uscita] passi  per  giro: chiave sconosciuta; forse passi per giro?"},
        // An editor's replacement character, saved as UTF-8.
        {"[Uscita]\r\nunit\xEF\xBF\xBD = 250\r\n",
         "[Uscita] unit\uFFFD: chiave sconosciuta; forse unit\u00E0?"},
        {"[Uscita]\r\nStep Len = 2000\r\n",
         "[Uscita] Step Len: chiave sconosciuta; forse steplen?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileDocument document(c.file);
        std::vector<std::string> lines = italian(ParseOutputSettings(document).lines);
        const auto motor = italian(ParseMotorSettings(document).lines);
        // The lines of both readers are joined and compared with a single one, which also shows
        // that the other reader had nothing to report.
        lines.insert(lines.end(), motor.begin(), motor.end());
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST(RigSections, AccentedKeysMatchInEitherCodePageAndCase)
{
    // A file with only one of the sections expects the default from the other: unit 1000 without
    // [Uscita], start speed 0 without [Motore].
    const struct
    {
        const char *file;
        int unit;
        double startSpeed;
    } cases[] = {
        {"[Uscita]\r\nunit\xE0=250\r\n", 250, 0},     // Windows-1252
        {"[Uscita]\r\nUNIT\xC0=250\r\n", 250, 0},     // Windows-1252, capital
        {"[Uscita]\r\nunit\xC3\xA0=250\r\n", 250, 0}, // UTF-8
        {"[Uscita]\r\nUNIT\xC3\x80=250\r\n", 250, 0}, // UTF-8, capital
        {"[Uscita]\r\nUNITA=250\r\n", 250, 0},        // no accent
        {"[Motore]\r\naccelerazione=100\r\nVELOCIT\xC3\x80 INIZIALE=50\r\n", 1000, 50},
        {"[Motore]\r\naccelerazione=100\r\nvelocit\xC3\xA0 iniziale=50\r\n", 1000, 50},
        {"[Motore]\r\naccelerazione=100\r\nVelocita Iniziale=50\r\n", 1000, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileDocument document(c.file);
        const OutputSettings output = ParseOutputSettings(document);
        const MotorSettings motor = ParseMotorSettings(document);
        EXPECT_TRUE(output.lines.empty()) << output.problems;
        EXPECT_TRUE(motor.lines.empty()) << motor.problems;
        EXPECT_EQ(output.config.unitMicroseconds, c.unit);
        EXPECT_EQ(motor.config.startSpeed, c.startSpeed);
    }
    // A bad value names the key as the file spells it, in the panel's characters.
    EXPECT_EQ(italian(ParseOutputSettings(ProfileDocument("[Uscita]\r\nUNIT\xC3\x80=5\r\n")).lines),
              std::vector<std::string>{"[Uscita] UNIT\u00C0: valore \"5\" non valido; ammessi: "
                                       "microsecondi, da 100 a 1000"});
}

TEST(RigSections, AKeyGivenTwiceIsReportedRatherThanOneWinning)
{
    const struct
    {
        const char *file;
        const char *line;
    } cases[] = {
        {"[Uscita]\r\nunit\xE0=250\r\nunita=500\r\n",
         "[Uscita] unita: chiave gi\u00E0 data come unit\u00E0 alla riga 2; lasciarne una sola"},
        {"[Uscita]\r\nunit\xC3\xA0=250\r\n;\r\nUNIT\xC0=250\r\n",
         "[Uscita] UNIT\u00C0: chiave gi\u00E0 data come unit\u00E0 alla riga 2; lasciarne una "
         "sola"},
        {"[Motore]\r\naccelerazione=100\r\nvelocita iniziale=5\r\nvelocit\xE0 iniziale=6\r\n",
         "[Motore] velocit\u00E0 iniziale: chiave gi\u00E0 data come velocita iniziale alla riga "
         "3; "
         "lasciarne una sola"},
        {"[Uscita]\r\nmodo=mezzi passi\r\nMODO=step/dir\r\n",
         "[Uscita] MODO: chiave gi\u00E0 data come modo alla riga 2; lasciarne una sola"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileDocument document(c.file);
        std::vector<std::string> lines = italian(ParseOutputSettings(document).lines);
        const auto motor = italian(ParseMotorSettings(document).lines);
        lines.insert(lines.end(), motor.begin(), motor.end());
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST(RigSections, AByteOrderMarkIsSkippedAndABrokenHeaderIsReported)
{
    // An editor that saved UTF-8 put a mark before the first section.
    const OutputSettings marked = ParseOutputSettings(
        ProfileDocument("\xEF\xBB\xBF[Uscita]\r\nmodo=step/dir\r\nstep=D0\r\ndir=D1\r\n"));
    // ProfileDocument drops the mark here, while ProfileFile::readString counts it as part of the
    // first line and does not find the section.
    EXPECT_TRUE(marked.lines.empty());
    EXPECT_EQ(marked.config.mode, platform::OutputMode::StepDir);

    // Without its "]", the header hides the section, and its keys would join the one above.
    for (const char *file :
         {"[Uscita\r\nmodo=step/dir\r\nstep=D0\r\ndir=D1\r\n",
          "[Indirizzo porta]\r\nIndirizzo=378\r\n  [Uscita \r\nmodo=step/dir\r\n"}) {
        SCOPED_TRACE(file);
        const OutputSettings output = ParseOutputSettings(ProfileDocument(file));
        // The section was meant but cannot be read, so it must not pass for an absent one, which
        // would let the panel drive with its defaults.
        EXPECT_TRUE(output.refusesMotion);
        // Stops the test if the count is wrong, since lines[0] is read next. One line is expected
        // although several keys follow the broken header: they are not reported one by one.
        ASSERT_EQ(output.lines.size(), 1u);
        const std::string line = output.lines[0].italian();
        EXPECT_NE(line.find("non è un'intestazione di sezione (manca \"]\")"), std::string::npos)
            << line;
        // The line begins with its place in the file, not with a section name as other problems
        // do, because no section was opened.
        EXPECT_EQ(line.rfind("Riga ", 0), 0u) << line;
    }
}

TEST(RigSections, AbsentSectionsChangeNothing)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // The last file has a modo and a misspelled key under [Altro]. Neither counts, since only the
    // known sections are searched for mistakes.
    const std::string files[] = {
        "",
        "[Indirizzo porta]\r\nIndirizzo=3BC\r\n; [Uscita] modo = step/dir\r\n",
        "\xEF\xBB\xBF[Indirizzo porta]\r\nIndirizzo=3BC\r\n",
        "[Altro]\r\nmodo=step/dir\r\nvelocita inziale=3\r\n",
    };
    for (const std::string &bytes : files) {
        SCOPED_TRACE(bytes);
        support::writeFile(path, bytes);
        const StartSettings start = LoadStartSettings(path);
        EXPECT_TRUE(start.output.config == platform::OutputConfig{});
        EXPECT_EQ(start.motor.config, platform::MotorConfig{});
        EXPECT_TRUE(start.output.lines.empty());
        EXPECT_TRUE(start.motor.lines.empty());
        EXPECT_FALSE(start.output.refusesMotion || start.motor.refusesMotion);
        // The older settings must come out the same whether they are loaded at the start or alone.
        EXPECT_EQ(start.texts.ePort, LoadSettings(path).ePort);
        // Loading must not write: the file has the same bytes after it, a byte-order mark and
        // missing sections included.
        EXPECT_EQ(support::readFile(path), bytes);
    }
}

TEST(RigKeyTable, EveryKeyIsDescribedAndItsDefaultIsInItsRange)
{
    std::set<std::string> seen;
    // Taken by reference because the lookups below compare addresses; a copy of the entry would
    // never be equal to them.
    for (const RigKey &key : RigKeys()) {
        SCOPED_TRACE(key.key);
        // insert says false for a pair seen before, so a section may not list a key twice, while
        // two sections may share a name.
        EXPECT_TRUE(seen.insert(std::string(key.section) + "/" + key.key).second);
        EXPECT_TRUE(std::string(key.section) == OutputSection ||
                    std::string(key.section) == MotorSection ||
                    std::string(key.section) == InputSection);
        EXPECT_EQ(FindRigKey(key.section, key.key), &key);
        // Other spellings, such as the one without the accent, must lead to the same entry, not to
        // one of their own.
        for (const char *spelling : key.spellings)
            EXPECT_EQ(FindRigKey(key.section, spelling), &key);
        EXPECT_STREQ(key.help.context, "RigSettings");
        EXPECT_GT(std::string(key.help.source).size(), 10u);
        EXPECT_NE(std::string(key.label.source), "");
        const std::string defaultValue = key.defaultValue;
        switch (key.kind) {
        case RigKeyKind::Choice:
            EXPECT_FALSE(key.choices.empty());
            // A default may be empty, for a key that has none; otherwise it must be a value that
            // the key itself accepts.
            EXPECT_TRUE(defaultValue.empty() || RigChoice(key, defaultValue));
            break;
        case RigKeyKind::Line:
            // Lines have no default: none is in use until the file names it.
            EXPECT_EQ(defaultValue, "");
            break;
        default:
            // The remaining kinds are numbers. If a new kind is not a number, it needs a case of
            // its own above, or it will be checked by these bounds.
            EXPECT_LE(key.min, key.max);
            EXPECT_TRUE(defaultValue.empty() || RigNumber(key, defaultValue));
            // The bounds themselves are taken, one beyond them is not.
            EXPECT_EQ(RigNumber(key, std::to_string(key.min)), key.min);
            EXPECT_EQ(RigNumber(key, std::to_string(key.max)), key.max);
            EXPECT_FALSE(RigNumber(key, std::to_string(key.max + 1)));
            // With a lower bound of 0 the value below it is -1, which this loop does not try.
            if (key.min > 0) {
                EXPECT_FALSE(RigNumber(key, std::to_string(key.min - 1)));
            }
        }
    }
    // The panel's defaults are the table's.
    const platform::OutputConfig output;
    EXPECT_EQ(std::to_string(output.unitMicroseconds),
              FindRigKey(OutputSection, "unit\u00E0")->defaultValue);
    EXPECT_EQ(std::to_string(output.stepsPerTurn),
              FindRigKey(OutputSection, "passi per giro")->defaultValue);
    EXPECT_EQ(std::to_string(output.timing.stepHighNs),
              FindRigKey(OutputSection, "steplen")->defaultValue);
    // The member is in nanoseconds and the table in microseconds, hence the division.
    EXPECT_EQ(std::to_string(output.timing.wakeNs / 1000),
              FindRigKey(OutputSection, "risveglio")->defaultValue);
    std::vector<std::string> presets;
    for (const DriverPreset &preset : DriverPresets())
        presets.emplace_back(preset.name);
    const RigKey *driver = FindRigKey(OutputSection, "driver");
    // The pointer is used on the next line, so the test has to stop here if the key is gone.
    ASSERT_NE(driver, nullptr);
    // Names and order must both match: the presets hold the times, the table holds the words
    // offered and shown in messages, and the two lists are kept apart.
    EXPECT_EQ(presets, std::vector<std::string>(driver->choices.begin(), driver->choices.end()));
}

// Each bound of every number in the table, through the section readers: the bound applies, one
// past it is refused and applies nothing.
TEST(RigKeyTable, TheReadersHoldEveryRangeOfTheTable)
{
    for (const RigKey &key : RigKeys()) {
        if (key.kind == RigKeyKind::Choice || key.kind == RigKeyKind::Line)
            continue;
        SCOPED_TRACE(key.key);
        // A [Motore] key alone would bring a line for the missing accelerazione and spoil the
        // count, so "accelerazione=1" goes before it. The exception is accelerazione itself, which
        // would then be given twice, a problem too.
        const std::string prefix =
            std::string("[") + key.section + "]\r\n" +
            (std::string(key.section) == MotorSection
                 ? std::string(key.key) == "accelerazione" ? "" : "accelerazione=1\r\n"
                 : "");
        // Returns how many problem lines the section's own reader gives for one value of the key.
        const auto lines = [&](std::int64_t value) {
            // The table has its keys in UTF-8, so they are converted to the bytes a Windows-1252
            // file has.
            const ProfileDocument document(prefix + platform::Utf8ToWindows1252(key.key) + "=" +
                                           std::to_string(value) + "\r\n");
            if (std::string(key.section) == InputSection)
                return ParseInputSettings(document).lines.size();
            return std::string(key.section) == OutputSection
                       ? ParseOutputSettings(document).lines.size()
                       : ParseMotorSettings(document).lines.size();
        };
        EXPECT_EQ(lines(key.min), 0u);
        EXPECT_EQ(lines(key.max), 0u);
        // For accelerazione, 10000000 gives no line and 10000001 gives one. Exactly one also shows
        // that the bad value causes no second complaint.
        EXPECT_EQ(lines(key.max + 1), 1u);
        if (key.min > 0) {
            EXPECT_EQ(lines(key.min - 1), 1u);
        }
    }
}

TEST(RigKeyTable, TheDocumentationRowsComeFromTheTable)
{
    const std::string markdown = RigKeyTableMarkdown(OutputSection);
    const std::string html = RigKeyTableHtml(MotorSection);
    // One line break for each key: the functions give rows only, without a heading row, so the
    // surrounding table has to come from the document they are put in.
    EXPECT_EQ(std::count(markdown.begin(), markdown.end(), '\n'),
              std::ptrdiff_t(RigKeysOf(OutputSection).size()));
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n'),
              std::ptrdiff_t(RigKeysOf(MotorSection).size()));
    EXPECT_NE(markdown.find("| `modo` | fasi, mezzi passi, step/dir | fasi | Come una fase"),
              std::string::npos)
        << markdown;
    // Both spellings stand in one cell, so the key has one row and the count above still holds.
    EXPECT_NE(markdown.find("| `unit\u00E0` / `unita` | microsecondi, da 100 a 1000 | 1000 |"),
              std::string::npos)
        << markdown;
    // A key without a default shows a dash instead of an empty cell.
    EXPECT_NE(html.find("<tr><td><code>accelerazione</code></td><td>passi/s\u00B2, da 1 a "
                        "10000000</td><td>\u2014</td><td>"),
              std::string::npos)
        << html;
    // The menu text has a bare "&", which has to be escaped in HTML.
    EXPECT_NE(html.find("&amp;STOP"), std::string::npos);
    // A translator's words go in, the file's words stay.
    const std::string english = RigKeyTableMarkdown(
        OutputSection, [](const Text &text) { return "<" + text.italian() + ">"; });
    // The translator wraps what it is given in angle brackets, which shows what passes through it:
    // the range and the help do, while the key and the dash stay as they are.
    EXPECT_NE(english.find("| `step` | <da D0 a D7, ogni linea una volta sola> | \u2014 | <La "),
              std::string::npos)
        << english;
}

TEST(RigKeyTable, AValueIsWrittenWhereTheFileHasItsKeyAndNothingElseMoves)
{
    // When the value changes, its line is written anew without blanks around "=", in the file's
    // own spelling of the key. A key that is not there yet is added after the last one of its
    // section in Windows-1252, so "unità" gets the byte E0, and a missing section is created with
    // it.
    const struct
    {
        const char *before;
        const char *key;
        const char *value;
        const char *after;
    } cases[] = {
        {"", "modo", "step/dir", "[Uscita]\r\nmodo=step/dir\r\n"},
        {"[Uscita]\r\n; mio\r\nMODO = fasi\r\n\r\n[Motore]\r\n", "modo", "step/dir",
         "[Uscita]\r\n; mio\r\nMODO=step/dir\r\n\r\n[Motore]\r\n"},
        // The key in another spelling, or saved as UTF-8: that line, in its own spelling.
        {"[Uscita]\r\nunita = 250\r\n", "unit\u00E0", "500", "[Uscita]\r\nunita=500\r\n"},
        {"[Uscita]\r\nUNIT\xC3\x80=250\r\n", "unit\u00E0", "500",
         "[Uscita]\r\nUNIT\xC3\x80=500\r\n"},
        {"\xEF\xBB\xBF[Uscita]\r\nmodo=fasi\r\n", "modo", "mezzi passi",
         "\xEF\xBB\xBF[Uscita]\r\nmodo=mezzi passi\r\n"},
        {"[Uscita]\r\nmodo=fasi\r\n", "unit\u00E0", "250",
         "[Uscita]\r\nmodo=fasi\r\nunit\xE0=250\r\n"},
        {"[Motore]\r\naccelerazione=1\r\n", "velocit\u00E0 iniziale", "5",
         "[Motore]\r\naccelerazione=1\r\nvelocit\xE0 iniziale=5\r\n"},
        // The value it has already: not a byte moves, blanks and quotes included.
        {"[Uscita]\r\n  modo = 'step/dir' \n", "modo", "step/dir",
         "[Uscita]\r\n  modo = 'step/dir' \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        ProfileDocument document(c.before);
        // The cases give no section: the key is looked up in [Uscita] and, if it is not there,
        // taken from [Motore]. A key known to both would be written to [Uscita].
        const RigKey *key =
            FindRigKey(FindRigKey(OutputSection, c.key) ? OutputSection : MotorSection, c.key);
        ASSERT_NE(key, nullptr);
        WriteRigValue(document, *key, c.value);
        // Compares all bytes of the document, with the mark, comments and line breaks that the
        // write has to leave alone.
        EXPECT_EQ(document.bytes(), c.after);
    }
}

// A value is a name of its problem, whole: a NUL byte, a quote, a "%1" or a full stop in it cut
// nothing and join nothing, and the lines after it stay.
TEST(RigSections, AValueTravelsWholeInItsProblem)
{
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length. As a plain literal the text would end
    // at the NUL byte, and the line with step would never reach the parser.
    const ProfileDocument document("[Uscita]\r\nmodo=a\"b. %1\r\nunit\xE0=250\0xx\r\nstep=D9\r\n"s);
    const OutputSettings output = ParseOutputSettings(document);
    // The lines come in the reader's order, modo, step, unità, so the value with the NUL byte is
    // in the last one although it stands second in the file.
    ASSERT_EQ(output.lines.size(), 3u);
    // Arguments 0 and 1 are the section and the key, and 2 is the value as written.
    EXPECT_EQ(output.lines[2].args[2].name, "250\0xx"s);
    const std::string report = output.report(true).italian();
    EXPECT_NE(report.find("[Uscita] modo: valore \"a\"b. %1\" non valido"), std::string::npos);
    EXPECT_NE(report.find("[Uscita] unit\u00E0: valore \"250\0xx\" non valido"s),
              std::string::npos);
    EXPECT_NE(report.find("[Uscita] step: valore \"D9\""), std::string::npos);
    EXPECT_EQ(report.substr(report.rfind('\n') + 1), RefusedUscita);
}

TEST(RigSections, EveryProblemTextIsAmongTheSamples)
{
    std::set<std::string> sources;
    // A std::function, because the lambda calls itself for nested texts and has to capture itself
    // by reference under a name that is already declared.
    const std::function<void(const Text &)> collect = [&](const Text &text) {
        // Texts that are not to be translated are left out of the count, but their arguments are
        // still searched.
        if (text.translatable())
            sources.insert(text.source);
        for (const platform::TextArg &arg : text.args) {
            if (!arg.isName())
                collect(arg.text.front());
        }
    };
    std::set<std::string> keys;
    for (const Text &text : EveryRigProblemText()) {
        collect(text);
        // Keeps what stands before the first colon, for example "[Uscita] step", to be compared
        // with section and key of the table.
        keys.insert(text.italian().substr(0, text.italian().find(':')));
    }
    // Every sentence the readers have (six problems, three endings, six kinds of values), and a
    // bad value of every key.
    EXPECT_EQ(sources.size(), 15u);
    // A key added to the table without a sample of its bad value fails here, and a new sentence
    // changes the count above.
    for (const RigKey &key : RigKeys())
        EXPECT_TRUE(keys.count(std::string("[") + key.section + "] " + key.key)) << key.key;
}
