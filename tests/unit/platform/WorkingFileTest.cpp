// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

// In a folder that everyone (or a group) may write to and only a file's owner may remove from
// (like /tmp), another user may leave a working sequence file of their own, open to all, for the
// panel to write in place and run: it is neither written nor read back, as the kernel's
// fs.protected_regular refuses to open it for a create, whoever works there, root too. The user's
// own file is, and the folder owner's, and anyone's in a folder without the sticky bit; a file
// that the user chose to load is read whoever left it.
TEST(WorkingFile, AWorkingFileAnotherUserLeftInASharedFolderIsNeitherWrittenNorRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users need root";
    constexpr uid_t Root = 0, Nobody = 65534, Other = 1234;
    constexpr const char *Planted = "START 3000 1\r\n";
    constexpr const char *Mine = "START 500 1\r\n";
    support::TempDir dir;
    const std::string shared = dir.file("shared"), open = dir.file("open");
    const std::string team = dir.file("team");
    const std::string home = dir.file("home");
    for (const auto &[folder, mode] : {std::pair{shared, 01777u}, std::pair{open, 0777u}}) {
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(mode));
    }
    // A folder that only a group may write to, the group of both users here.
    std::filesystem::create_directory(team);
    std::filesystem::permissions(team, std::filesystem::perms(01770));
    ASSERT_EQ(::chown(team.c_str(), Root, Nobody), 0);
    std::filesystem::create_directory(home);
    support::writeFile(home + "/mine.txt", "precious");
    ASSERT_EQ(::chown((home + "/mine.txt").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod((home + "/mine.txt").c_str(), 0666), 0);
    // Left by the other user, from a process of their own.
    const auto left = support::runInChildAs(Other, Nobody, [&] {
        ::umask(0);
        for (const std::string &folder : {shared, open, team})
            support::writeFile(folder + "/sequenza_temp.txt", Planted);
        std::filesystem::create_symlink(home + "/mine.txt", shared + "/link.txt");
    });
    ASSERT_EQ(left.message, "");
    support::writeFile(shared + "/owners.txt", Planted);
    ASSERT_EQ(::chmod((shared + "/owners.txt").c_str(), 0666), 0);

    const struct
    {
        const char *folder; // the current folder, in dir
        const char *name;
        uid_t user;
        const char *outcome;
    } cases[] = {
        {"shared", "sequenza_temp.txt", Nobody, "save: Permission denied; read: Permission denied"},
        {"shared", "sequenza_temp.txt", Root, "save: Permission denied; read: Permission denied"},
        // A link of the other user's, to a file of the user's own.
        {"shared", "link.txt", Nobody, "save: Permission denied; read: Permission denied"},
        {"team", "sequenza_temp.txt", Nobody, "save: Permission denied; read: Permission denied"},
        {"shared", "owners.txt", Nobody, ""},
        {"shared", "fresh.txt", Nobody, ""},
        {"open", "sequenza_temp.txt", Nobody, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name + " as " + std::to_string(c.user));
        const auto outcome = support::runInChildAs(c.user, c.user, [&] {
            if (::chdir(dir.file(c.folder).c_str()) != 0)
                throw std::runtime_error("chdir failed");
            std::string found;
            if (const int error = WriteFileSafely(c.name, Mine))
                found += "save: " + FileErrorText(error);
            std::string bytes;
            const int error = ReadWorkingFile(c.name, 1 << 20, bytes);
            if (error || bytes != Mine)
                found += (found.empty() ? "read: " : "; read: ") +
                         (error ? FileErrorText(error) : bytes);
            if (!found.empty())
                throw std::runtime_error(found);
        });
        EXPECT_EQ(outcome.message, c.outcome);
    }
    EXPECT_EQ(support::readFile(shared + "/sequenza_temp.txt"), Planted);
    EXPECT_EQ(support::readFile(open + "/sequenza_temp.txt"), Mine);
    EXPECT_EQ(support::readFile(shared + "/owners.txt"), Mine);
    EXPECT_EQ(support::readFile(home + "/mine.txt"), "precious");
    struct stat info = {};
    ASSERT_EQ(::stat((shared + "/sequenza_temp.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, Other);
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // A file the user chose is read: a folder shared to pass files on is what it is for.
    EXPECT_EQ(support::runInChildAs(Nobody, Nobody,
                                    [&] {
                                        std::string bytes;
                                        if (ReadWholeFile(shared + "/sequenza_temp.txt", 1 << 20,
                                                          bytes) != 0 ||
                                            bytes != Planted)
                                            throw std::runtime_error("not read");
                                    })
                  .message,
              "");
}
