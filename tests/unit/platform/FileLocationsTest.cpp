// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace platform;

namespace {

// A build folder and an installation side by side: the installation's three folders, and a home
// with its configuration folder.
struct Installation
{
    Installation()
    {
        for (const char *folder :
             {"build/bin", "usr/bin", "usr/share/moradel", "etc/moradel", "home/.config"})
            std::filesystem::create_directories(dir.file(folder));
        folders = {dir.file("usr/bin"), dir.file("usr/share/moradel"), dir.file("etc/moradel")};
        ::setenv("XDG_CONFIG_HOME", dir.file("home/.config").c_str(), 1);
    }
    ~Installation() { ::unsetenv("XDG_CONFIG_HOME"); }

    support::TempDir dir;
    InstallFolders folders;
};

void expectEqual(const std::string &actual, const std::string &expected)
{
    if (actual != expected)
        throw std::runtime_error(actual + " instead of " + expected);
}

} // namespace

TEST(FileLocations, ABuildFolderKeepsEverythingBesideTheProgram)
{
    Installation at;
    const std::string program = at.dir.file("build/bin/moradel");
    support::writeFile(at.dir.file("etc/moradel/tavrenio.sys"), "port = virtual\n");
    support::writeFile(at.dir.file("usr/share/moradel/help.htm"), "");

    EXPECT_FALSE(RunsInstalled(program, at.folders));
    EXPECT_EQ(SettingsLocation(program, at.dir.file("build/bin/moradel.INI"), at.folders),
              at.dir.file("build/bin/moradel.INI"));
    // What is beside the program wins; what is missing there comes from the installation.
    support::writeFile(at.dir.file("build/bin/tavrenio.sys"), "port = virtual\n");
    EXPECT_EQ(DriverFileLocation(at.dir.file("build/bin/tavrenio.sys"), at.folders),
              at.dir.file("build/bin/tavrenio.sys"));
    EXPECT_EQ(DataFileLocation(at.dir.file("build/bin/help.htm"), "help.htm", at.folders),
              at.dir.file("usr/share/moradel/help.htm"));
    EXPECT_EQ(DataFileLocation(at.dir.file("build/bin/motore.jpg"), "motore.jpg", at.folders),
              at.dir.file("build/bin/motore.jpg"));
}

TEST(FileLocations, AnInstalledProgramKeepsTheUsersFilesInTheConfigurationFolder)
{
    Installation at;
    const std::string program = at.dir.file("usr/bin/moradel");
    const std::string config = at.dir.file("home/.config/moradel");
    EXPECT_TRUE(RunsInstalled(program, at.folders)); // even for root, who may write there
    EXPECT_EQ(SettingsLocation(program, at.dir.file("usr/bin/moradel.INI"), at.folders),
              config + "/moradel.INI");

    const std::string beside = at.dir.file("usr/bin/tavrenio.sys");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), beside); // none anywhere: reported there
    support::writeFile(at.dir.file("etc/moradel/tavrenio.sys"), "port = virtual\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), at.dir.file("etc/moradel/tavrenio.sys"));
    std::filesystem::create_directories(config);
    support::writeFile(config + "/tavrenio.sys", "port = ppdev\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), config + "/tavrenio.sys");

    const char *home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", at.dir.file("home").c_str(), 1);
    EXPECT_EQ(UserConfigFolder(), config);
    ::setenv("HOME", savedHome.c_str(), 1);
}

// A portable folder that its user may not write behaves as an installation; one they may write
// does not (root writes anywhere, so a user without root's rights tries it).
TEST(FileLocations, AFolderTheUserMayNotWriteCountsAsInstalled)
{
    Installation at;
    std::filesystem::create_directories(at.dir.file("opt/moradel"));
    std::filesystem::permissions(at.dir.file("opt/moradel"), std::filesystem::perms(0555));
    std::filesystem::permissions(at.dir.file("build/bin"), std::filesystem::perms(0777));
    const auto folders = at.folders;
    const std::string root = at.dir.path();
    EXPECT_EQ(support::runUnprivileged([&] {
                  ::setenv("XDG_CONFIG_HOME", "/nowhere", 1);
                  expectEqual(SettingsLocation(root + "/opt/moradel/moradel",
                                               root + "/opt/moradel/moradel.INI", folders),
                              "/nowhere/moradel/moradel.INI");
                  expectEqual(SettingsLocation(root + "/build/bin/moradel",
                                               root + "/build/bin/moradel.INI", folders),
                              root + "/build/bin/moradel.INI");
                  // A folder that is not there is no installation.
                  expectEqual(SettingsLocation(root + "/missing/moradel",
                                               root + "/missing/moradel.INI", folders),
                              root + "/missing/moradel.INI");
              }),
              "");
}

TEST(FileLocations, TheFirstSaveMakesTheConfigurationFolder)
{
    Installation at;
    const std::string file = at.dir.file("home/.config/moradel/deeper/moradel.INI");
    EXPECT_EQ(MakeFolderFor(file), 0);
    EXPECT_TRUE(std::filesystem::is_directory(at.dir.file("home/.config/moradel/deeper")));
    support::writeFile(at.dir.file("home/file"), "");
    EXPECT_NE(MakeFolderFor(at.dir.file("home/file/moradel/moradel.INI")), 0);
}
