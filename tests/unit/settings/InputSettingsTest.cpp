// SPDX-License-Identifier: GPL-3.0-or-later
// [Ingressi]: absent, complete, and wrong.
#include "settings/InputSettings.h"
#include "settings/ProfileDocument.h"
#include "settings/StartSettings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace input_settings {

using settings::InputSettings;
using settings::ParseInputSettings;
using settings::ProfileDocument;

// Checks how the [Ingressi] section of the profile becomes a set of switches. Three tests hand
// bytes to ParseInputSettings through a ProfileDocument, and the last one goes through
// LoadStartSettings with a file on disk. Together they hold an all-or-nothing rule: a section
// without problems gives its switches and numbers, while one problem leaves no switch at all, one
// line that names the key, and refusesMotion set.
TEST(InputSettings, WithoutTheSectionNoSwitchAndNoProblem)
{
    const InputSettings none =
        ParseInputSettings(ProfileDocument("[Uscita]\r\nmodo=fasi\r\n[Motore]\r\n"));
    EXPECT_EQ(none.config, platform::InputConfig{});
    EXPECT_FALSE(none.config.any());
    EXPECT_TRUE(none.lines.empty());
    EXPECT_FALSE(none.refusesMotion);
    EXPECT_TRUE(none.report().empty());
}

TEST(InputSettings, EveryKeyIsRead)
{
    // Keys and switch names ignore case: "Finecorsa Indietro=s4" is read like "finecorsa
    // avanti=S5". The byte E0 is the Windows-1252 "à".
    const InputSettings read = ParseInputSettings(
        ProfileDocument("[Ingressi]\r\nfinecorsa avanti=S5\r\nFinecorsa Indietro=s4\r\n"
                        "home=S3\r\nhome attivo=basso\r\nemergenza=S7\r\nantirimbalzo=0\r\n"
                        "home verso=avanti\r\nvelocit\xE0 home=250\r\nritorno home=40\r\n"
                        "corsa home=9000\r\n"));
    EXPECT_TRUE(read.lines.empty());
    const platform::InputConfig &c = read.config;
    // The second member is the active level. It is true unless the file says otherwise, so only
    // home, with "home attivo=basso", has false.
    EXPECT_EQ(c.forwardLimit, (platform::InputConfig::Input{5, true}));
    EXPECT_EQ(c.backwardLimit, (platform::InputConfig::Input{4, true}));
    EXPECT_EQ(c.home, (platform::InputConfig::Input{3, false}));
    EXPECT_EQ(c.emergency, (platform::InputConfig::Input{7, true}));
    // Zero is a value in range here, not a sign that the key is absent.
    EXPECT_EQ(c.debounceMs, 0);
    EXPECT_TRUE(c.homeForward);
    EXPECT_EQ(c.homeSpeed, 250);
    EXPECT_EQ(c.homeBackoff, 40);
    EXPECT_EQ(c.homeTravel, 9000);
}

// A wrong value names its key once, and the panel is to move nothing: no switch is taken.
TEST(InputSettings, AProblemNamesItsKeyAndRefusesMotion)
{
    // Three kinds of mistake: a switch that is not accepted (S8), a number with its unit attached
    // (5ms), and an unknown key (finecorsa). Each file also has a good home=S3, which must be
    // dropped with the rest.
    for (const char *file : {"[Ingressi]\r\nfinecorsa avanti=S8\r\nhome=S3\r\n",
                             "[Ingressi]\r\nhome=S3\r\nantirimbalzo=5ms\r\n",
                             "[Ingressi]\r\nhome=S3\r\nfinecorsa=S4\r\n"}) {
        SCOPED_TRACE(file);
        const InputSettings wrong = ParseInputSettings(ProfileDocument(file));
        ASSERT_EQ(wrong.lines.size(), 1u);
        EXPECT_EQ(wrong.lines[0].italian().rfind("[Ingressi] ", 0), 0u) << wrong.problems;
        EXPECT_TRUE(wrong.refusesMotion);
        EXPECT_FALSE(wrong.config.any());
        EXPECT_NE(wrong.problems.find("non muove il motore"), std::string::npos) << wrong.problems;
    }
}

TEST(InputSettings, TheStartReadsTheSectionFromTheSameFile)
{
    const support::TempDir folder;
    const std::string path = folder.path() + "/moradel.INI";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadStartSettings opens the file.
    std::ofstream(path, std::ios::binary) << "[Ingressi]\r\nemergenza=S6\r\n";
    const settings::StartSettings start = settings::LoadStartSettings(path);
    EXPECT_EQ(start.inputs.config.emergency.bit, 6);
    EXPECT_TRUE(start.inputs.lines.empty());
}

} // namespace input_settings
