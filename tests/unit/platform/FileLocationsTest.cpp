// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Sets an environment variable (null: unsets it) until the end of the scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const char *value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedVariable() { set(m_old ? m_old->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    void set(const char *value)
    {
        if (value)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
    }
    const char *m_name;
    std::optional<std::string> m_old;
};

// A build folder and an installation side by side: the installation's three folders, and a home
// with its configuration and state folders.
struct Installation
{
    Installation()
    {
        for (const char *folder :
             {"build/bin", "usr/bin", "usr/share/moradel", "etc/moradel", "home/.config"})
            std::filesystem::create_directories(dir.file(folder));
        folders = {dir.file("usr/bin"), dir.file("usr/share/moradel"), dir.file("etc/moradel")};
    }

    support::TempDir dir;
    InstallFolders folders;
    ScopedVariable config{"XDG_CONFIG_HOME", dir.file("home/.config").c_str()};
    ScopedVariable state{"XDG_STATE_HOME", dir.file("home/.local/state").c_str()};
    ScopedVariable home{"HOME", dir.file("home").c_str()};
};

constexpr const char *SkipMessage = "skip";

// Runs `body` in a child whose password database gives the user `home` as home folder: a mount
// namespace of its own with another /etc/passwd. Root only; gives SkipMessage where that cannot
// be done.
std::string withDatabaseHome(const std::string &home, const std::function<void()> &body)
{
    if (::geteuid() != 0)
        return SkipMessage;
    support::TempDir dir;
    const std::string passwd = dir.file("passwd");
    support::writeFile(passwd, "root:x:0:0:root:" + home + ":/bin/sh\n");
    return support::runInChild([&] {
               if (::unshare(CLONE_NEWNS) != 0 ||
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
                   throw std::runtime_error(SkipMessage);
               body();
           })
        .message;
}

// The home folder that the password database gives the user who runs the tests.
std::string databaseHome()
{
    const struct passwd *entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Throws instead of using an expectation, because it is called within runUnprivileged, which hands
// the text back for comparison.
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
    support::writeFile(at.dir.file("build/bin/help.htm"), "");
    EXPECT_EQ(DataFileLocation(at.dir.file("build/bin/help.htm"), "help.htm", at.folders),
              at.dir.file("build/bin/help.htm"));
    // The working sequence file stays in the current folder at each use.
    EXPECT_EQ(WorkingFileLocation(program, "sequenza_temp.txt", at.folders), "sequenza_temp.txt");
}

TEST(FileLocations, AnInstalledProgramKeepsTheUsersFilesInTheConfigurationFolder)
{
    Installation at;
    const std::string program = at.dir.file("usr/bin/moradel");
    const std::string config = at.dir.file("home/.config/moradel");
    EXPECT_TRUE(RunsInstalled(program, at.folders)); // even for root, who may write there
    EXPECT_EQ(SettingsLocation(program, at.dir.file("usr/bin/moradel.INI"), at.folders),
              config + "/moradel.INI");
    // Somebody put a link there, even one that leads nowhere yet: a save makes what it names.
    std::filesystem::create_symlink(at.dir.file("etc/moradel/moradel.INI"),
                                    at.dir.file("usr/bin/moradel.INI"));
    EXPECT_EQ(SettingsLocation(program, at.dir.file("usr/bin/moradel.INI"), at.folders),
              at.dir.file("usr/bin/moradel.INI"));
    std::filesystem::remove(at.dir.file("usr/bin/moradel.INI"));

    const std::string beside = at.dir.file("usr/bin/tavrenio.sys");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), beside); // none anywhere: reported there
    support::writeFile(at.dir.file("etc/moradel/tavrenio.sys"), "port = virtual\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), at.dir.file("etc/moradel/tavrenio.sys"));
    std::filesystem::create_directories(config);
    support::writeFile(config + "/tavrenio.sys", "port = ppdev\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders), config + "/tavrenio.sys");

    // The working sequence file, whatever the current folder, in the state folder.
    EXPECT_EQ(WorkingFileLocation(program, "sequenza_temp.txt", at.folders),
              at.dir.file("home/.local/state/moradel/sequenza_temp.txt"));

    // Variables that are not absolute are ignored.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("XDG_STATE_HOME", "", 1);
    EXPECT_EQ(UserConfigFolder(), config);
    EXPECT_EQ(UserStateFolder(), at.dir.file("home/.local/state/moradel"));
}

// Without HOME, the home folder is the user's entry in the password database; a user without one
// keeps the files where the program is.
TEST(FileLocations, WithoutHomeTheHomeFolderComesFromThePasswordDatabase)
{
    const std::string home = databaseHome();
    ASSERT_FALSE(home.empty());
    ScopedVariable noHome("HOME", nullptr), noConfig("XDG_CONFIG_HOME", nullptr),
        noState("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(UserConfigFolder(), home + "/.config/moradel");
    EXPECT_EQ(UserStateFolder(), home + "/.local/state/moradel");
    ScopedVariable relative("HOME", "home");
    EXPECT_EQ(HomeFolder(), home);

    if (::geteuid() != 0)
        GTEST_SKIP() << "a user without an entry needs root to become";
    support::TempDir dir;
    const std::string root = dir.path();
    EXPECT_EQ(support::runInChild([&] {
                  if (::setuid(54321) != 0 || ::getpwuid(54321))
                      throw std::runtime_error("no user without an entry here");
                  expectEqual(UserConfigFolder(), "");
                  expectEqual(SettingsLocation(root + "/moradel", root + "/moradel.INI",
                                               {root, root, root}),
                              root + "/moradel.INI");
                  expectEqual(WorkingFileLocation(root + "/moradel", "sequenza_temp.txt",
                                                  {root, root, root}),
                              "sequenza_temp.txt");
              }).message,
              "");
}

// With raised privileges (a file capability for direct port access) no variable of the user's
// chooses a file, and the user's own driver file, which would choose the ports, is never read.
TEST(FileLocations, WithRaisedPrivilegesTheUsersEnvironmentChoosesNoFile)
{
    Installation at;
    const std::string home = databaseHome();
    ASSERT_FALSE(home.empty());
    EXPECT_FALSE(RaisedPrivileges()); // the tests run without
    const std::string program = at.dir.file("usr/bin/moradel");
    EXPECT_EQ(HomeFolder(true), home);
    EXPECT_EQ(SettingsLocation(program, at.dir.file("usr/bin/moradel.INI"), at.folders, true),
              home + "/.config/moradel/moradel.INI");
    EXPECT_EQ(WorkingFileLocation(program, "sequenza_temp.txt", at.folders, true),
              home + "/.local/state/moradel/sequenza_temp.txt");

    const std::string config = at.dir.file("home/.config/moradel");
    std::filesystem::create_directories(config);
    support::writeFile(config + "/tavrenio.sys", "port = direct\nallow = 0-FFFF\n");
    const std::string beside = at.dir.file("usr/bin/tavrenio.sys");
    ASSERT_EQ(DriverFileLocation(beside, at.folders, false), config + "/tavrenio.sys");
    EXPECT_EQ(DriverFileLocation(beside, at.folders, true), beside);
    support::writeFile(at.dir.file("etc/moradel/tavrenio.sys"), "port = virtual\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders, true),
              at.dir.file("etc/moradel/tavrenio.sys"));
    support::writeFile(beside, "port = virtual\n");
    EXPECT_EQ(DriverFileLocation(beside, at.folders, true), beside);
    std::filesystem::remove(beside);

    // Nor the one in the home folder that the password database gives.
    const std::string databaseHome = at.dir.file("database");
    std::filesystem::create_directories(databaseHome + "/.config/moradel");
    support::writeFile(databaseHome + "/.config/moradel/tavrenio.sys", "port = direct\n");
    const InstallFolders folders = at.folders;
    const std::string message = withDatabaseHome(databaseHome, [&] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        expectEqual(HomeFolder(true), databaseHome);
        expectEqual(DriverFileLocation(beside, folders, false),
                    databaseHome + "/.config/moradel/tavrenio.sys");
        expectEqual(DriverFileLocation(beside, folders, true), folders.config + "/tavrenio.sys");
    });
    if (message == SkipMessage)
        GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_EQ(message, "");
}

// A portable folder that its user may not write behaves as an installation; one they may write
// does not (root writes anywhere, so a user without root's rights tries it). A settings file that
// an administrator put beside the program is the settings file all the same, and so is one
// beside an installed program.
TEST(FileLocations, AFolderTheUserMayNotWriteCountsAsInstalled)
{
    Installation at;
    std::filesystem::create_directories(at.dir.file("opt/moradel"));
    for (const char *folder : {"opt/moradel", "usr/bin"})
        support::writeFile(at.dir.file(folder) + "/prepared.INI", "");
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
                  for (const char *folder : {"/opt/moradel", "/usr/bin"})
                      expectEqual(SettingsLocation(root + folder + "/moradel",
                                                   root + folder + "/prepared.INI", folders),
                                  root + folder + "/prepared.INI");
              }),
              "");
}

TEST(FileLocations, TheFirstSaveMakesTheConfigurationFolder)
{
    Installation at;
    // Two levels, moradel and deeper, are missing, so creating only the last one would fail.
    const std::string file = at.dir.file("home/.config/moradel/deeper/moradel.INI");
    EXPECT_EQ(MakeFolderFor(file), 0);
    EXPECT_TRUE(std::filesystem::is_directory(at.dir.file("home/.config/moradel/deeper")));
    support::writeFile(at.dir.file("home/file"), "");
    // A regular file stands where a folder is needed. Any error will do, so the exact code is left
    // open.
    EXPECT_NE(MakeFolderFor(at.dir.file("home/file/moradel/moradel.INI")), 0);
}
