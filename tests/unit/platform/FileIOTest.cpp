#include "platform/FileIO.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

struct stat statOf(const std::string &path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

std::size_t entries(const std::string &folder)
{
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Throws the reason, for runUnprivileged.
void save(const std::string &path, std::string_view bytes)
{
    if (const int error = WriteFileSafely(path, bytes))
        throw std::runtime_error(FileErrorText(error));
}

} // namespace

TEST(Windows1252, EveryByteSurvivesAReadAndAWrite)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(bytes)), bytes);
}

TEST(Windows1252, BytesAndCharacters)
{
    const struct
    {
        const char *bytes;
        const char *utf8;
    } both[] = {
        {"\x80"
         "5",
         "\xE2\x82\xAC"
         "5"},                                                                // €
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // undefined: C1
        {"\x82\x85\x8A\x91\x92\x93\x94\x96\x97\x99\x9C\x9F",
         "\xE2\x80\x9A\xE2\x80\xA6\xC5\xA0\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"
         "\xE2\x80\x93\xE2\x80\x94\xE2\x84\xA2\xC5\x93\xC5\xB8"}, // ‚…Š‘’“”–—™œŸ
        {"\xA0\xE8\xFF", "\xC2\xA0\xC3\xA8\xC3\xBF"},             // as in Latin-1
        {"START 1 2\r\n", "START 1 2\r\n"},
    };
    for (const auto &c : both) {
        EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.bytes;
    }
    const struct
    {
        const char *utf8;
        const char *bytes;
    } written[] = {
        {"\xC2\x80", "?"},                    // U+0080 is no character of the code page
        {"\xCE\xA9 \xF0\x9F\x98\x80", "? ?"}, // Ω and an emoji
        {"\xC3", "?"},                        // cut short
        {"\xC0\xA0", "??"},                   // overlong
        {"\xE2\x82", "??"},
    };
    for (const auto &c : written)
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(ReadWholeFile, ReadsRegularFilesUpToTheLimitAndRefusesTheRestWithoutWaiting)
{
    support::TempDir dir;
    support::writeFile(dir.file("file"), "abc");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    std::filesystem::create_directory(dir.file("folder"));
    support::writeFile(dir.file("big"), "");
    std::filesystem::resize_file(dir.file("big"), 1001); // sparse

    const struct
    {
        const char *name;
        int error;
        const char *bytes;
    } cases[] = {
        {"file", 0, "abc"},
        {"missing", ENOENT, ""},
        {"folder", EISDIR, ""},
        {"fifo", ErrorNotRegularFile, ""}, // nobody writes to it: a blocking open would hang
        {"zero", ErrorNotRegularFile, ""}, // endless
        {"big", EFBIG, ""},
    };
    for (const auto &c : cases) {
        std::string bytes = "old";
        EXPECT_EQ(ReadWholeFile(dir.file(c.name), 1000, bytes), c.error) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(bytes, c.bytes) << c.name;
        }
    }
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(dir.file("big"), 1001, bytes), 0);
    EXPECT_EQ(bytes.size(), 1001u);

    EXPECT_EQ(FileErrorText(ErrorNotRegularFile), "Not a regular file");
    EXPECT_EQ(FileErrorText(EFBIG), "File too large");
    EXPECT_EQ(FileErrorText(ENOENT), "No such file or directory");
}

TEST(WriteFileSafely, ReplacesTheFileKeepingItsModeOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    support::writeFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const ino_t before = statOf(path).st_ino;

    ASSERT_EQ(WriteFileSafely(path, "new"), 0);

    EXPECT_EQ(support::readFile(path), "new");
    const struct stat after = statOf(path);
    EXPECT_NE(after.st_ino, before); // replaced, not written over
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 4321u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileSafely, WritesInPlaceWhereTheFolderRefusesAReplaceButTheFileMayBeWritten)
{
    // Read-only; and sticky, where only a file's owner may rename over it.
    for (const unsigned folderMode : {0555u, 01777u}) {
        SCOPED_TRACE(folderMode);
        support::TempDir dir;
        const std::string folder = dir.file("bin");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/moradel.INI";
        support::writeFile(path, "[Indirizzo porta]\r\nIndirizzo=278\r\n");
        std::filesystem::permissions(path, std::filesystem::perms(0666));
        std::filesystem::permissions(folder, std::filesystem::perms(folderMode));
        const ino_t before = statOf(path).st_ino;

        EXPECT_EQ(support::runUnprivileged([&] { save(path, "short"); }), "");

        EXPECT_EQ(support::readFile(path), "short");
        EXPECT_EQ(statOf(path).st_ino, before);
        EXPECT_EQ(entries(folder), 1u);
    }
}

TEST(WriteFileSafely, FileWithSeveralNamesIsWrittenInPlaceSoEveryNameSeesIt)
{
    support::TempDir dir;
    support::writeFile(dir.file("a.txt"), "old");
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));
    ASSERT_EQ(WriteFileSafely(dir.file("a.txt"), "new text"), 0);
    EXPECT_EQ(support::readFile(dir.file("b.txt")), "new text");
    EXPECT_EQ(statOf(dir.file("a.txt")).st_nlink, 2u);
}

TEST(WriteFileSafely, FollowsALinkAndCreatesAMissingFile)
{
    support::TempDir dir;
    support::writeFile(dir.file("target.txt"), "old");
    std::filesystem::create_symlink("target.txt", dir.file("link.txt"));
    ASSERT_EQ(WriteFileSafely(dir.file("link.txt"), "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(support::readFile(dir.file("target.txt")), "new");

    const mode_t mask = ::umask(022);
    ASSERT_EQ(WriteFileSafely(dir.file("fresh.txt"), ""), 0);
    ::umask(mask);
    EXPECT_EQ(support::readFile(dir.file("fresh.txt")), "");
    EXPECT_EQ(statOf(dir.file("fresh.txt")).st_mode & 07777, 0644u);
    EXPECT_EQ(entries(dir.path()), 3u);
}

TEST(WriteFileSafely, WhatCannotBeWrittenIsLeftAlone)
{
    support::TempDir dir;
    const std::string readOnly = dir.file("ro");
    std::filesystem::create_directory(readOnly);
    support::writeFile(readOnly + "/mine.txt", "old"); // root's, 0644
    support::writeFile(dir.file("locked.txt"), "old");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms(0444));
    std::filesystem::permissions(readOnly, std::filesystem::perms(0555));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    std::filesystem::create_directory(dir.file("folder"));

    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {readOnly + "/mine.txt", "Permission denied"},
        {readOnly + "/new.txt", "Permission denied"},
        // The folder would allow a replace, but the file itself may not be written.
        {dir.file("locked.txt"), "Permission denied"},
        {dir.file("fifo"), "Not a regular file"},
        {dir.file("folder"), "Is a directory"},
        {dir.file("missing/x.txt"), "No such file or directory"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(support::runUnprivileged([&] { save(c.path, "new"); }), c.reason) << c.path;
    EXPECT_EQ(support::readFile(readOnly + "/mine.txt"), "old");
    EXPECT_EQ(support::readFile(dir.file("locked.txt")), "old");
    EXPECT_EQ(entries(readOnly), 1u);
    EXPECT_EQ(entries(dir.path()), 4u);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
}
