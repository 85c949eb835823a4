// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MotorSettings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using platform::MotorConfig;
using platform::StopMode;
using settings::ParseMotorSettings;

namespace {

// Checks how the keys of [Motore] become a MotorConfig. Most cases go through parseMotor, which
// gives ParseMotorSettings a lookup into a map, so that the tables can state keys and results
// without file bytes; the last test reads a real file. One table holds sections that are good and
// must give no message. The other holds bad ones, which must give the default MotorConfig, a line
// that starts with the key, and a closing sentence saying that the settings are not applied.
settings::MotorSettings parseMotor(const std::map<std::string, std::string> &keys)
{
    return ParseMotorSettings([&keys](const std::string &key) -> std::optional<std::string> {
        const auto found = keys.find(key);
        // An absent key is nullopt, which the reader tells apart from a key with an empty value.
        if (found == keys.end())
            return std::nullopt;
        return found->second;
    });
}

// Takes the values in the member order of MotorConfig, because the braces below fill it by
// position. A change of that order would still compile here and compare the wrong numbers.
MotorConfig motorRamp(double a, double d, double v0, StopMode stop = StopMode::Immediate,
                      double pullIn = 0, double most = 0)
{
    return {a, d, v0, stop, pullIn, most};
}

TEST(MotorSettings, GoodSectionsGiveTheirRamp)
{
    // A missing decelerazione takes the value of accelerazione: 2000 alone gives 2000 and 2000,
    // and with "decelerazione" 500 it gives 2000 and 500. The initial speed is found under the
    // accented key, under its UTF-8 bytes read as single characters, and without the accent.
    const struct
    {
        std::map<std::string, std::string> keys;
        MotorConfig expected;
    } cases[] = {
        {{}, MotorConfig{}},
        {{{"accelerazione", "2000"}}, motorRamp(2000, 2000, 0)},
        {{{"accelerazione", "2000"}, {"decelerazione", "500"}}, motorRamp(2000, 500, 0)},
        {{{"accelerazione", "100"}, {"velocit\u00E0 iniziale", "50"}}, motorRamp(100, 100, 50)},
        {{{"accelerazione", "100"}, {"velocit\u00C3\u00A0 iniziale", "60"}},
         motorRamp(100, 100, 60)},
        {{{"accelerazione", "100"}, {"velocita iniziale", "70"}}, motorRamp(100, 100, 70)},
        {{{"accelerazione", "100"}, {"arresto", "Rampa"}}, motorRamp(100, 100, 0, StopMode::Ramp)},
        {{{"accelerazione", "100"}, {"arresto", "immediato"}}, motorRamp(100, 100, 0)},
        // The motor's limits alone describe a motor, not a ramp.
        {{{"frequenza di avvio", "300"}, {"accelerazione massima", "5000"}},
         motorRamp(0, 0, 0, StopMode::Immediate, 300, 5000)},
    };
    for (const auto &c : cases) {
        const auto read = parseMotor(c.keys);
        EXPECT_EQ(read.problems, "");
        // The map is sorted, so the key printed on a failure is the alphabetically first one, not
        // the first one written in the table.
        EXPECT_EQ(read.config, c.expected) << (c.keys.empty() ? "" : c.keys.begin()->first);
    }
    // A default configuration counts as unramped, which is what a section with the motor's limits
    // alone must still give.
    EXPECT_FALSE(MotorConfig{}.ramped());
    EXPECT_TRUE(motorRamp(1, 1, 0).ramped());
}

TEST(MotorSettings, ABadValueIsReportedByItsKeyAndGivesNoRamp)
{
    // Besides values out of range or not whole numbers, a ramp key without accelerazione is a
    // mistake: "decelerazione" or "arresto" alone gives "manca" for the key they depend on.
    const struct
    {
        std::map<std::string, std::string> keys;
        const char *line;
    } cases[] = {
        {{{"accelerazione", "0"}},
         "[Motore] accelerazione: valore \"0\" non valido; ammessi: "
         "passi/s\u00B2, da 1 a 10000000\n"},
        {{{"accelerazione", "2000.5"}}, "[Motore] accelerazione: valore \"2000.5\""},
        {{{"accelerazione", "-5"}}, "[Motore] accelerazione: valore \"-5\""},
        {{{"accelerazione", "20000000"}}, "[Motore] accelerazione: valore \"20000000\""},
        {{{"accelerazione", "100"}, {"decelerazione", "x"}}, "[Motore] decelerazione: valore"},
        {{{"accelerazione", "100"}, {"velocita iniziale", "200000"}},
         "[Motore] velocita iniziale: valore \"200000\" non valido; ammessi: passi/s, da 0 a "
         "100000\n"},
        {{{"accelerazione", "100"}, {"arresto", "dolce"}},
         "[Motore] arresto: valore \"dolce\" non valido; ammessi: immediato, rampa\n"},
        {{{"frequenza di avvio", "0"}}, "[Motore] frequenza di avvio: valore \"0\""},
        {{{"accelerazione massima", "tanta"}}, "[Motore] accelerazione massima: valore \"tanta\""},
        {{{"decelerazione", "100"}}, "[Motore] accelerazione: manca"},
        {{{"arresto", "rampa"}}, "[Motore] accelerazione: manca"},
    };
    for (const auto &c : cases) {
        const auto read = parseMotor(c.keys);
        EXPECT_EQ(read.config, MotorConfig{}) << c.line;
        // Position 0 requires the message to open with this line. Some entries give only the start
        // of the line, so the rest of the text is free.
        EXPECT_EQ(read.problems.find(c.line), 0u) << read.problems;
        EXPECT_NE(read.problems.find("non sono applicate"), std::string::npos);
    }
    // Two bad keys, two lines, one message.
    const auto two = parseMotor({{"accelerazione", "a"}, {"decelerazione", "b"}});
    // The first line opens the message, and the "\n" in the second search shows that the other key
    // begins a line of its own.
    EXPECT_EQ(two.problems.find("[Motore] accelerazione"), 0u);
    EXPECT_NE(two.problems.find("\n[Motore] decelerazione"), std::string::npos);
}

TEST(MotorSettings, LoadsTheSectionOfTheFile)
{
    const support::TempDir dir;
    const std::string path = dir.file("moradel.ini");
    // [Motore] follows another section, and its accented key is in Windows-1252, so this covers
    // both finding the section and converting the key. No decelerazione is given, hence 2000 twice
    // below.
    support::writeFile(path,
                       "[Uscita]\r\nmodo=fasi\r\n[Motore]\r\naccelerazione=2000\r\nvelocit\xE0 "
                       "iniziale=100\r\narresto=rampa\r\n");
    const auto read = settings::LoadMotorSettings(path);
    EXPECT_EQ(read.problems, "");
    EXPECT_EQ(read.config, motorRamp(2000, 2000, 100, StopMode::Ramp));
    // A file that does not exist gives the default configuration, like an absent section.
    EXPECT_EQ(settings::LoadMotorSettings(dir.file("none.ini")).config, MotorConfig{});
}

} // namespace
