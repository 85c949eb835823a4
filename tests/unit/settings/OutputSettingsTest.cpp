// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OutputSettings.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using platform::OutputConfig;
using platform::OutputMode;
using platform::StepDirTiming;
using settings::LoadOutputSettings;
using settings::OutputSettings;
using settings::ParseOutputSettings;

namespace {

// Checks how [Uscita] becomes an OutputConfig, first key by key and then from real files. The
// tests named OutputSettings mostly use parse, which offers a map of keys to ParseOutputSettings,
// while those named OutputSettingsFile write or find a file and call LoadOutputSettings, so that
// sections, quotes, comments and code pages count too. Expected configurations are written with
// the helper with, as changes to the defaults. A section is taken whole or not at all: one bad
// value brings back DefaultOutput. The later tests also save the six older settings into the same
// file and require [Uscita] to keep its bytes.
OutputSettings parse(const std::map<std::string, std::string> &keys)
{
    return ParseOutputSettings([&keys](const std::string &key) -> std::optional<std::string> {
        const auto found = keys.find(key);
        if (found == keys.end())
            return std::nullopt;
        return found->second;
    });
}

// What the panel does without [Uscita], and also what a section with a problem must fall back to.
const OutputConfig DefaultOutput{};

// Starts from the defaults and applies one change, so that a case states only what its keys alter,
// and the comparison also catches a key that touched some other member.
OutputConfig with(const std::function<void(OutputConfig &)> &change)
{
    OutputConfig config;
    change(config);
    return config;
}

// All times are nanoseconds, including the last one, the wake time, although its key "risveglio"
// takes microseconds: 1'000'000 here is 1000 in the file.
const StepDirTiming A4988{1000, 1000, 200, 200, 1'000'000};
const StepDirTiming Drv8825{2000, 2000, 700, 700, 1'700'000};
const StepDirTiming Tmc{1000, 1000, 1000, 1000, 1'000'000};
const StepDirTiming Dm542{5000, 5000, 5000, 5000, 1'000'000};

std::string examples()
{
    // MORADEL_DATA_DIR is a macro that the build has to define. The examples are read from the
    // source data, not from copies made for the tests.
    return std::string(MORADEL_DATA_DIR) + "/esempi";
}

} // namespace

TEST(OutputSettings, EachKeyTakesWhatItAcceptsAndNamesWhatItAcceptsOtherwise)
{
    struct Case
    {
        std::map<std::string, std::string> keys;
        OutputConfig config; // when good
        // Empty marks a good case. Otherwise it is compared as the start of the message, so it may
        // stop early or run on into a second line, as in the case where both step and dir are
        // missing.
        std::string problem; // the first line of the message when bad
    };
    // Lines are checked in the order step, dir, enable, and the later claim on a line is the one
    // reported: step=D3 with dir=D3 blames dir, and step=D0 with enable=D0 blames enable. A line
    // key is checked even when modo is not step/dir, but it is required only there.
    const Case cases[] = {
        {{}, DefaultOutput, ""},
        {{{"modo", "fasi"}}, DefaultOutput, ""},
        {{{"modo", "FASI"}}, DefaultOutput, ""},
        {{{"modo", "mezzi passi"}},
         with([](OutputConfig &c) { c.mode = OutputMode::HalfSteps; }),
         ""},
        {{{"modo", "Step/Dir"}, {"step", "D0"}, {"dir", "D1"}},
         with([](OutputConfig &c) {
             c.mode = OutputMode::StepDir;
             c.lines.step = 0;
             c.lines.dir = 1;
         }),
         ""},
        {{{"modo", "step/dir"}},
         {},
         "[Uscita] step: manca (modo = step/dir); ammessi: da D0 a D7, ogni linea una volta "
         "sola\n[Uscita] dir: manca"},
        {{{"modo", "xyz"}},
         {},
         "[Uscita] modo: valore \"xyz\" non valido; ammessi: fasi, mezzi passi, step/dir"},
        {{{"modo", ""}},
         {},
         "[Uscita] modo: valore \"\" non valido; ammessi: fasi, mezzi passi, step/dir"},
        {{{"modo", "mezzi  passi"}}, {}, "[Uscita] modo: valore \"mezzi  passi\" non valido"},

        // The lines: named, each once; none unless named.
        {{{"step", "D5"}, {"dir", "d6"}, {"enable", "D7"}},
         with([](OutputConfig &c) {
             // In order: step, dir, enable, and enable active low, which stays at its default. No
             // modo is given, so the lines are stored while the mode remains the default. "d6"
             // shows that case does not matter.
             c.lines = {5, 6, 7, true};
         }),
         ""},
        {{{"step", "D8"}},
         {},
         "[Uscita] step: valore \"D8\" non valido; ammessi: da D0 a D7, ogni linea una volta "
         "sola"},
        {{{"dir", "1"}}, {}, "[Uscita] dir: valore \"1\" non valido"},
        {{{"enable", ""}}, {}, "[Uscita] enable: valore \"\" non valido"},
        {{{"enable", "D 2"}}, {}, "[Uscita] enable: valore \"D 2\" non valido"},
        {{{"step", "D3"}, {"dir", "D3"}}, {}, "[Uscita] dir: valore \"D3\" non valido"},
        {{{"modo", "step/dir"}, {"step", "D1"}}, {}, "[Uscita] dir: manca (modo = step/dir)"},
        {{{"step", "D0"}, {"dir", "D1"}, {"enable", "D0"}},
         {},
         "[Uscita] enable: valore \"D0\" non valido"},
        {{{"step", "D4"}, {"dir", "D2"}, {"enable", "D2"}},
         {},
         "[Uscita] enable: valore \"D2\" non valido"},
        {{{"enable attivo", "alto"}},
         with([](OutputConfig &c) { c.lines.enableActiveLow = false; }),
         ""},
        {{{"enable attivo", "Basso"}}, DefaultOutput, ""},
        {{{"enable attivo", "low"}},
         {},
         "[Uscita] enable attivo: valore \"low\" non valido; ammessi: basso, alto"},

        // Presets, and times that override them.
        {{{"driver", "a4988"}}, with([](OutputConfig &c) { c.timing = A4988; }), ""},
        {{{"driver", "DRV8825"}}, with([](OutputConfig &c) { c.timing = Drv8825; }), ""},
        {{{"driver", "tmc2208"}}, with([](OutputConfig &c) { c.timing = Tmc; }), ""},
        {{{"driver", "tmc2209"}}, with([](OutputConfig &c) { c.timing = Tmc; }), ""},
        {{{"driver", "dm542"}}, with([](OutputConfig &c) { c.timing = Dm542; }), ""},
        {{{"driver", "l298"}},
         {},
         "[Uscita] driver: valore \"l298\" non valido; ammessi: a4988, drv8825, tmc2208, tmc2209, "
         "dm542"},
        {{{"driver", "a4988"}, {"steplen", "2500"}, {"dirhold", "0"}, {"risveglio", "300"}},
         with([](OutputConfig &c) {
             // The preset comes first and single times replace parts of it. Here the low time and
             // the direction setup stay those of A4988, while a dirhold of 0 is taken although it
             // is shorter than the preset's 200.
             c.timing = A4988;
             c.timing.stepHighNs = 2500;
             c.timing.dirHoldNs = 0;
             // The key is in microseconds and the member in nanoseconds: 300 becomes 300'000.
             c.timing.wakeNs = 300'000;
         }),
         ""},
        {{{"stepspace", "1000000"}, {"dirsetup", "0007"}},
         with([](OutputConfig &c) {
             // 1000000 is the upper bound and is still taken; one more is refused in the next
             // case.
             c.timing.stepLowNs = 1'000'000;
             // "0007" is read as decimal 7, so leading zeros are allowed.
             c.timing.dirSetupNs = 7;
         }),
         ""},
        {{{"steplen", "1000001"}},
         {},
         "[Uscita] steplen: valore \"1000001\" non valido; ammessi: nanosecondi, da 0 a 1000000"},
        {{{"stepspace", "-5"}}, {}, "[Uscita] stepspace: valore \"-5\" non valido"},
        {{{"dirsetup", "1 us"}}, {}, "[Uscita] dirsetup: valore \"1 us\" non valido"},
        {{{"dirhold", "99999999999999999999"}},
         {},
         "[Uscita] dirhold: valore \"99999999999999999999\" non valido"},
        {{{"risveglio", "100001"}},
         {},
         "[Uscita] risveglio: valore \"100001\" non valido; ammessi: microsecondi, da 0 a 100000"},

        {{{"passi per giro", "3200"}}, with([](OutputConfig &c) { c.stepsPerTurn = 3200; }), ""},
        {{{"passi per giro", "0"}},
         {},
         "[Uscita] passi per giro: valore \"0\" non valido; ammessi: da 1 a 1000000"},

        {{{"unit\u00E0", "250"}}, with([](OutputConfig &c) { c.unitMicroseconds = 250; }), ""},
        {{{"unit\u00E0", "100"}}, with([](OutputConfig &c) { c.unitMicroseconds = 100; }), ""},
        {{{"unita", "1000"}}, DefaultOutput, ""},
        {{{"unit\u00C3\u00A0", "200"}},
         with([](OutputConfig &c) { c.unitMicroseconds = 200; }),
         ""},
        {{{"unit\u00E0", "500"}, {"unita", "xx"}},
         with([](OutputConfig &c) { c.unitMicroseconds = 500; }),
         ""}, // the accented key first
        {{{"unit\u00E0", "99"}},
         {},
         "[Uscita] unit\u00E0: valore \"99\" non valido; ammessi: microsecondi, da 100 a 1000"},
        {{{"unita", "1001"}}, {}, "[Uscita] unita: valore \"1001\" non valido"},
    };
    for (const Case &k : cases) {
        std::string keys;
        // Joins the keys into one string for the trace, since many cases differ only in a value
        // and the failure would not say which one it was.
        for (const auto &[key, value] : k.keys)
            keys += key + "=" + value + "; ";
        SCOPED_TRACE(keys);
        const OutputSettings result = parse(k.keys);
        if (k.problem.empty()) {
            EXPECT_EQ(result.problems, "");
            EXPECT_TRUE(result.config == k.config);
        } else {
            // With a start position of 0, rfind can match only at the very beginning, so this asks
            // whether the message starts with the expected text.
            EXPECT_EQ(result.problems.rfind(k.problem, 0), 0u) << result.problems;
            // The bad case leaves its config empty in the table; what is compared is the default,
            // also when other keys of the case were good.
            EXPECT_TRUE(result.config == DefaultOutput);
        }
    }
}

TEST(OutputSettings, BadValuesAreReportedTogetherOnceAndTheWholeSectionFallsBack)
{
    // modo, driver and the unit are good here and still must not survive. The lines come in the
    // reader's own order, step before dir, not in the alphabetical order of the map. dir has a
    // line because step/dir needs it and it was not given.
    const OutputSettings result = parse({{"modo", "step/dir"},
                                         {"driver", "a4988"},
                                         {"unit\u00E0", "250"},
                                         {"step", "D9"},
                                         {"steplen", "lungo"}});
    EXPECT_EQ(result.problems,
              "[Uscita] step: valore \"D9\" non valido; ammessi: da D0 a D7, ogni linea una volta "
              "sola\n"
              "[Uscita] dir: manca (modo = step/dir); ammessi: da D0 a D7, ogni linea una volta "
              "sola\n"
              "[Uscita] steplen: valore \"lungo\" non valido; ammessi: nanosecondi, da 0 a "
              "1000000\n"
              "Le impostazioni di [Uscita] non sono applicate: il pannello scrive le quattro "
              "fasi come le ha, con ritardi in millisecondi.");
    EXPECT_TRUE(result.config == DefaultOutput);
}

TEST(OutputSettings, PresetsAreTheTableThatTheMessageNames)
{
    // Kept in table order, because the comparison below also fixes the order, the one in which the
    // message for a bad driver lists the names.
    std::vector<std::string> names;
    for (const settings::DriverPreset &preset : settings::DriverPresets()) {
        names.emplace_back(preset.name);
        // Nothing shorter than the A4988's own figures.
        EXPECT_GE(preset.timing.stepHighNs, 1000);
        EXPECT_GE(preset.timing.stepLowNs, 1000);
        EXPECT_GE(preset.timing.dirSetupNs, 200);
        EXPECT_GE(preset.timing.dirHoldNs, 200);
    }
    // A new preset has to be added here and in the message texts expected for a bad driver.
    EXPECT_EQ(names, (std::vector<std::string>{"a4988", "drv8825", "tmc2208", "tmc2209", "dm542"}));
}

TEST(OutputSettingsFile, AbsentOrFasiIsThePanelsOwnBehaviour)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // All of these must give the default without a message: no file, no section, an empty one, the
    // default said aloud, keys before the first section, keys commented out, and a modo that
    // belongs to another section.
    for (const char *bytes : {
             static_cast<const char *>(nullptr),
             "[Indirizzo porta]\r\nIndirizzo=378\r\n",
             "[Uscita]\r\n",
             "[Uscita]\r\nmodo=fasi\r\n",
             "modo=step/dir\r\n[Uscita]\r\n", // before every section: no section's key
             "[Uscita]\r\n;modo = step/dir\r\n; unit\xE0 = 250\r\n",
             "[Uscita]\r\n[Motore]\r\nmodo=step/dir\r\n",
         }) {
        // A null pointer cannot be streamed as text, so the case without a file gets a name of its
        // own.
        SCOPED_TRACE(bytes ? bytes : "no file");
        // The directory is shared by all rounds, so what the last one wrote is removed first. In
        // the first round there is nothing to remove, and remove then only returns false.
        std::filesystem::remove(path);
        if (bytes)
            support::writeFile(path, bytes);
        const OutputSettings result = LoadOutputSettings(path);
        EXPECT_EQ(result.problems, "");
        EXPECT_TRUE(result.config == DefaultOutput);
    }
}

TEST(OutputSettingsFile, TheProfileRulesHold)
{
    struct Case
    {
        const char *bytes;
        OutputMode mode;
        int unit;
        const char *problem;
    };
    // A refused value shows in the unit or mode too: with "fasi ; il solito" both are the
    // defaults, Phases and 1000. In the case with two [Uscita] sections the 100 of the second is
    // ignored, so the unit stays 1000.
    const Case cases[] = {
        // Section and keys in any case; blanks and one pair of quotes around values dropped.
        {"[ USCITA ]\r\n  MODO  =  \"mezzi passi\"  \r\nUNIT\xC0=250\r\n", OutputMode::HalfSteps,
         250, ""},
        {"[uscita]\nModo='step/dir'\nSTEP=d3\nDir=D4\nunit\xE0 = 200\n", OutputMode::StepDir, 200,
         ""},
        // The first section wins (a key given twice in it is reported: see RigSections).
        {"[Uscita]\r\nmodo=mezzi passi\r\n[Uscita]\r\nunit\xE0=100\r\n", OutputMode::HalfSteps,
         1000, ""},
        // An editor that saved UTF-8.
        {"[Uscita]\r\nunit\xC3\xA0=300\r\n", OutputMode::Phases, 300, ""},
        // A ";" after a value is part of it.
        {"[Uscita]\r\nmodo=fasi ; il solito\r\n", OutputMode::Phases, 1000,
         "[Uscita] modo: valore \"fasi ; il solito\" non valido"},
        // A line without "=" is no key; "key=" is a key with the empty value.
        {"[Uscita]\r\nmodo\r\nunit\xE0=\r\n", OutputMode::Phases, 1000,
         "[Uscita] unit\u00E0: valore \"\" non valido"},
    };
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.bytes);
        support::writeFile(path, k.bytes);
        const OutputSettings result = LoadOutputSettings(path);
        EXPECT_EQ(result.config.mode, k.mode);
        EXPECT_EQ(result.config.unitMicroseconds, k.unit);
        // For a good case k.problem is empty, and an empty text is found at 0 in any message, so
        // this line alone would let an unexpected problem pass.
        EXPECT_EQ(result.problems.rfind(k.problem, 0), 0u) << result.problems;
        // This closes that gap: there is a message exactly when the case expects one.
        EXPECT_EQ(result.problems.empty(), *k.problem == '\0');
    }
}

TEST(OutputSettingsFile, SavingTheSixKeysKeepsTheSectionByteForByte)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // The section has a comment, blanks around "=", a Windows-1252 key and a blank line at its
    // end, the details that would be lost if saving rebuilt the section from its values.
    const std::string section = "[Uscita]\r\n; mio\r\nmodo = step/dir\r\nstep = D0\r\n"
                                "dir = D1\r\ndriver = a4988\r\n"
                                "unit\xE0 = 250\r\n\r\n";
    // [Uscita] stands first in the file, so the check after the save requires its bytes and also
    // its place.
    support::writeFile(path, section + "[Sequenza passi]\r\nPasso1=01\r\n");
    // The file has no port section yet, so this save has to add text as well as change it, and
    // still leave [Uscita] alone.
    settings::SaveSettings(path, {"378", "01", "02", "04", "08", "2"});
    const std::string saved = support::readFile(path);
    EXPECT_EQ(saved.rfind(section, 0), 0u) << saved;
    const OutputSettings result = LoadOutputSettings(path);
    EXPECT_EQ(result.problems, "");
    EXPECT_EQ(result.config.mode, OutputMode::StepDir);
    EXPECT_EQ(result.config.unitMicroseconds, 250);
}

TEST(OutputSettingsFile, TheExamplesReadAsTheySayAndAreWindowsText)
{
    struct Case
    {
        const char *name;
        OutputConfig config;
    };
    // Each entry repeats in code what the example file says. Whoever edits an example has to
    // change the entry with it.
    const Case cases[] = {
        {"uscita-mezzi-passi.INI", with([](OutputConfig &c) {
             c.mode = OutputMode::HalfSteps;
             c.unitMicroseconds = 250;
             c.stepsPerTurn = 2048;
         })},
        {"uscita-step-dir-a4988.INI", with([](OutputConfig &c) {
             c.mode = OutputMode::StepDir;
             // step on D0, dir on D1, enable on D2 and active low.
             c.lines = {0, 1, 2, true};
             c.timing = A4988;
         })},
        {"uscita-step-dir-drv8825.INI", with([](OutputConfig &c) {
             c.mode = OutputMode::StepDir;
             c.lines = {0, 1, 2, true};
             c.timing = Drv8825;
             c.unitMicroseconds = 500;
         })},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = examples() + "/" + k.name;
        const OutputSettings result = LoadOutputSettings(path);
        EXPECT_EQ(result.problems, "");
        // The whole configuration is compared, so a key left in an example without being listed
        // above fails as well.
        EXPECT_TRUE(result.config == k.config);

        // CR LF after every line, plain ASCII ("unita" for "unità"), a section to paste.
        const std::string bytes = support::readFile(path);
        // Stops the test here because the next line needs two bytes: with an empty string size() -
        // 2 would wrap round to a huge position and substr would throw.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        // Checks both directions, since each finds what the other misses: an LF without its CR,
        // and a CR without its LF. The bounds are tested first so that neither end of the file is
        // overrun.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at " << i;
            }
            if (bytes[i] == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "at " << i;
            }
        }
        // C3 is the first byte of "à" in UTF-8, so this refuses an example saved in that encoding.
        EXPECT_EQ(bytes.find("\xC3"), std::string::npos);
        // The leading line break means that the header may not be the first line of an example:
        // some text has to come before it.
        EXPECT_NE(bytes.find("\r\n[Uscita]\r\n"), std::string::npos);
        // The unit's key in either spelling: plain ASCII shows right in any editor.
        EXPECT_TRUE(bytes.find("unit\xE0 = ") != std::string::npos ||
                    bytes.find("unita = ") != std::string::npos);

        // Pasted into a settings file, it reads the same, and a save keeps it.
        support::TempDir dir;
        const std::string ini = dir.file("moradel.INI");
        // The example goes after another section, as a user would paste it, so its own section
        // must be found further down the file.
        support::writeFile(ini, "[Indirizzo porta]\r\nIndirizzo=378\r\n" + bytes);
        settings::SaveSettings(ini, {"378", "01", "02", "04", "08", "2"});
        // Looks for the example as one unbroken run of bytes: a save that put a line inside it or
        // trimmed a blank would fail.
        EXPECT_NE(support::readFile(ini).find(bytes), std::string::npos);
        EXPECT_TRUE(LoadOutputSettings(ini).config == k.config);
    }
}
