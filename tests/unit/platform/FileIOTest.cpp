// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ios>
#include <sched.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#endif

using namespace platform;

namespace {

// A failed stat is reported but does not stop the test: the caller then compares against a zeroed
// struct. Symbolic links are followed, so for a link this describes its target.
struct stat statOf(const std::string &path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

std::size_t entries(const std::string &folder)
{
    // The empty braces make the end iterator. Dot files are counted while "." and ".." are not, so
    // a forgotten temporary such as ".a.txt.12.0.tmp" raises the number.
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Throws the reason, for runUnprivileged.
void save(const std::string &path, std::string_view bytes)
{
    // Zero means success, so a save that works throws nothing and the caller sees an empty
    // message.
    if (const int error = WriteFileSafely(path, bytes))
        throw std::runtime_error(FileErrorText(error));
}

} // namespace

TEST(Windows1252, EveryByteSurvivesAReadAndAWrite)
{
    std::string bytes;
    // The counter is an int because a char can never reach 256 and the loop would not end. Byte 0
    // is included, which works because the std::string carries its own length.
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(bytes)), bytes);
}

// The bytes 80 to 9F one by one against the code page's published table; the five it leaves
// undefined stand for the C1 controls.
TEST(Windows1252, EveryByteFrom80To9FIsItsCharacter)
{
    const char32_t table[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
    };
    for (int i = 0; i < 32; ++i) {
        const char32_t c = table[i];
        // Encodes the character by hand, so that the expected value does not come from the
        // converter being tested. 0x81 is below 0x800 and becomes C2 81; 0x20AC takes three bytes:
        // 2 gives E2, the next six bits 02 give 82, the last six bits 2C give AC.
        const std::string utf8 =
            c < 0x800 ? std::string{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))}
                      : std::string{char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)),
                                    char(0x80 | (c & 0x3F))};
        const std::string byte(1, char(0x80 + i));
        EXPECT_EQ(Windows1252ToUtf8(byte), utf8) << std::hex << 0x80 + i;
        EXPECT_EQ(Utf8ToWindows1252(utf8), byte) << std::hex << 0x80 + i;
    }
}

TEST(Windows1252, BytesAndCharacters)
{
    // These pairs must hold in both directions. The "5" stands in a literal of its own because a
    // hex escape takes in every hex digit after it, so "\x805" would be read as a single escape.
    // The fields are C strings, which rules out a zero byte here.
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
    // These hold in one direction, because the question mark loses the original. A well-formed
    // character outside the code page gives one mark however long it is: the four bytes of the
    // emoji become one. Malformed input gives one mark for each byte, so E2 82 without its third
    // byte becomes two.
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
    // The link matters too: the type that counts is that of the target, a character device.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    std::filesystem::create_directory(dir.file("folder"));
    support::writeFile(dir.file("big"), "");
    // One byte more than the limit of 1000 used in the loop, and the same size as the limit used
    // after it.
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
        // Starts with content so that a read that appended would give "oldabc". What the string
        // holds after a failure is not checked, so callers should not rely on it.
        std::string bytes = "old";
        EXPECT_EQ(ReadWholeFile(dir.file(c.name), 1000, bytes), c.error) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(bytes, c.bytes) << c.name;
        }
    }
    std::string bytes;
    // The limit is inclusive: 1001 bytes pass with a limit of 1001 and fail with 1000.
    EXPECT_EQ(ReadWholeFile(dir.file("big"), 1001, bytes), 0);
    EXPECT_EQ(bytes.size(), 1001u);

    EXPECT_EQ(FileErrorText(ErrorNotRegularFile), "Not a regular file");
    EXPECT_EQ(FileErrorText(EFBIG), "File too large");
    EXPECT_EQ(FileErrorText(ENOENT), "No such file or directory");
}

// Root's save of another user's file gives the new file that user and group, and the whole mode:
// the set-user and set-group bits too, which a change of owner after the mode would clear.
TEST(WriteFileSafely, ReplacesTheFileKeepingItsModeOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    support::TempDir dir;
    for (const auto &[name, mode] :
         {std::pair{"moradel.INI", 0640u}, std::pair{"sequenza_temp.txt", 04755u},
          std::pair{"moradel.INI", 02755u}, std::pair{"sequenza_temp.txt", 06750u}}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const std::string path = dir.file(name);
        support::writeFile(path, "old");
        ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const ino_t before = statOf(path).st_ino;

        ASSERT_EQ(WriteFileSafely(path, "new"), 0);

        EXPECT_EQ(support::readFile(path), "new");
        const struct stat after = statOf(path);
        EXPECT_NE(after.st_ino, before); // replaced, not written over
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 4321u);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(entries(dir.path()), 1u);
        std::filesystem::remove(path);
    }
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
        // These 34 bytes are longer than the 5 that replace them, so an in-place write that forgot
        // to truncate would leave a visible tail.
        support::writeFile(path, "[Indirizzo porta]\r\nIndirizzo=278\r\n");
        std::filesystem::permissions(path, std::filesystem::perms(0666));
        // Set last, once the file exists: in a 0555 folder an ordinary user could no longer create
        // it. Mode 0555 refuses the temporary itself; 01777 lets it be created but refuses the
        // rename over a file of another owner.
        std::filesystem::permissions(folder, std::filesystem::perms(folderMode));
        const ino_t before = statOf(path).st_ino;

        EXPECT_EQ(support::runUnprivileged([&] { save(path, "short"); }), "");

        EXPECT_EQ(support::readFile(path), "short");
        EXPECT_EQ(statOf(path).st_ino, before);
        // In the sticky folder a temporary can be created before the rename fails, so the count
        // also shows that it was removed again.
        EXPECT_EQ(entries(folder), 1u);
    }
}

TEST(WriteFileSafely, FileWithSeveralNamesIsWrittenInPlaceSoEveryNameSeesIt)
{
    support::TempDir dir;
    support::writeFile(dir.file("a.txt"), "old");
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));
    // A rename would give a.txt a new inode and leave b.txt with the old text. The link count of 2
    // checked below confirms that both names still share one file.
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

    // The links of /proc give no length of their target.
    EXPECT_EQ(support::runInChild([&] {
                  if (::chdir(dir.path().c_str()) != 0)
                      throw std::runtime_error("chdir failed");
                  save("/proc/self/cwd/target.txt", "through /proc");
              }).message,
              "");
    EXPECT_EQ(support::readFile(dir.file("target.txt")), "through /proc");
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
    // Opens the outer folder to the unprivileged user. Without this locked.txt would be refused
    // because of its folder, and the case would no longer show that the file's own mode counts.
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
    // The rights are dropped for these saves because root passes over permission bits and could
    // write the files marked 0444 and 0555. An empty result would mean that the save succeeded.
    for (const auto &c : cases)
        EXPECT_EQ(support::runUnprivileged([&] { save(c.path, "new"); }), c.reason) << c.path;
    EXPECT_EQ(support::readFile(readOnly + "/mine.txt"), "old");
    EXPECT_EQ(support::readFile(dir.file("locked.txt")), "old");
    EXPECT_EQ(entries(readOnly), 1u);
    // ro, locked.txt, fifo and folder: neither a temporary nor the folder "missing" was created on
    // the way to the errors.
    EXPECT_EQ(entries(dir.path()), 4u);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
}

namespace {

// Names in `folder` that a save left beside its file: its temporaries and backup copies.
std::vector<std::string> leftBeside(const std::string &folder, const std::string &name)
{
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // With position 0 rfind tests for a prefix. For "a.txt" it accepts ".a.txt.123.0.tmp" and
        // passes over "a.txt" itself and ".b.txt.123.0.tmp".
        if (file.rfind("." + name + ".", 0) == 0)
            left.push_back(file);
    }
    return left;
}

// The limit on a file's size that the kernel enforces for this process: writing past it fails,
// or, with the signal left as it is, ends the process there, as a kill part way through would.
void limitFileSize(rlim_t bytes, bool killAtTheLimit)
{
    // Soft and hard limit are lowered together and nothing here raises them again, so call this
    // within runInChild and not in the test process.
    const struct rlimit limit = {bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
    // With SIGXFSZ ignored, a write at the limit returns EFBIG and the save can react. With the
    // default action the process ends at that write and none of its cleanup code runs.
    std::signal(SIGXFSZ, killAtTheLimit ? SIG_DFL : SIG_IGN);
}

// At 34 bytes it stays far below the limits used here, so a copy of it can still be written when
// the new text cannot.
const std::string OldText = "[Indirizzo porta]\r\nIndirizzo=278\r\n";

// Repeats a block of 34 bytes until 12000 is reached: 353 blocks, 12002 bytes. That must stay
// above the limits of 4096 and 8192 and above the 8192 bytes left free on the full disk, or those
// tests would no longer fail part way.
std::string newText()
{
    std::string text;
    while (text.size() < 12000)
        text += "START 3000 20\r\nSTOP 500\r\nINVERTI\r\n";
    return text;
}

} // namespace

TEST(WriteFileSafely, AnInPlaceWriteThatCannotCompletePutsTheOldContentBack)
{
    support::TempDir dir;
    support::writeFile(dir.file("a.txt"), OldText);
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));

    const auto outcome = support::runInChild([&] {
        limitFileSize(8192, false);
        // A throw carries the failure to the parent in the outcome's message; a failed expectation
        // recorded in the child would not be counted there. Of the 12002 bytes at most 8192 fit,
        // so the write breaks off after it has already overwritten the old text.
        if (WriteFileSafely(dir.file("a.txt"), newText()) != EFBIG)
            throw std::runtime_error("the write did not fail as the limit says");
    });
    EXPECT_EQ(outcome.message, "");
    // Read through the other name, which shows that the shared file itself was restored and not
    // that a.txt was replaced by a new one.
    EXPECT_EQ(support::readFile(dir.file("b.txt")), OldText);
    EXPECT_EQ(statOf(dir.file("a.txt")).st_nlink, 2u);
    // The backup copy is removed once the old content is back in place.
    EXPECT_EQ(leftBeside(dir.path(), "a.txt"), std::vector<std::string>{});
}

TEST(WriteFileSafely, AKillDuringAnInPlaceWriteLeavesTheOldContentInACopyBesideIt)
{
    support::TempDir dir;
    support::writeFile(dir.file("a.txt"), OldText);
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));

    const auto outcome = support::runInChild([&] {
        limitFileSize(4096, true);
        // The result is dropped because the signal should arrive before there is one. If the call
        // did return, the check of the signal below would fail.
        static_cast<void>(WriteFileSafely(dir.file("a.txt"), newText()));
    });
    ASSERT_EQ(outcome.signal, SIGXFSZ);
    const std::string now = support::readFile(dir.file("a.txt"));
    // A file that is whole, old or new, needs no copy beside it. Otherwise a.txt is damaged, and
    // exactly one leftover must hold the complete old text.
    if (now != OldText && now != newText()) {
        const auto left = leftBeside(dir.path(), "a.txt");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(support::readFile(dir.file(left[0])), OldText);
    }
}

TEST(WriteFileSafely, AKillDuringAReplaceLeavesNothingBehind)
{
    support::TempDir dir;
    support::writeFile(dir.file("moradel.INI"), OldText);
    const auto outcome = support::runInChild([&] {
        limitFileSize(4096, true);
        static_cast<void>(WriteFileSafely(dir.file("moradel.INI"), newText()));
    });
    ASSERT_EQ(outcome.signal, SIGXFSZ);
    EXPECT_EQ(support::readFile(dir.file("moradel.INI")), OldText);
    // The killed process had no chance to clean up, so this count holds only if the unfinished new
    // text had no name in the folder at that moment.
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileSafely, TemporariesOfKilledSavesAreRemovedAndNothingElse)
{
    support::TempDir dir;
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead);
    const std::string livePid = std::to_string(::getpid());
    std::vector<std::string> kept = {
        ".seq.txt." + livePid + ".0.tmp", // a save of a running program
        ".seq.txt." + deadPid + ".1.bak", // the only copy of an old content
        ".seq.txt.x.1.tmp",
        ".seq.txt." + deadPid + ".1.tmp.txt",
        ".other.txt." + deadPid + ".1.tmp",
    };
    for (const auto &name : kept)
        support::writeFile(dir.file(name), "");
    // Run as root, a save removes no other user's file, whatever its name.
    if (::geteuid() == 0) {
        const std::string others = ".seq.txt." + deadPid + ".8.tmp";
        support::writeFile(dir.file(others), "not ours");
        ASSERT_EQ(::chown(dir.file(others).c_str(), 1234, 1234), 0);
        kept.push_back(others);
    }
    support::writeFile(dir.file(".seq.txt." + deadPid + ".7.tmp"), "half");

    ASSERT_EQ(WriteFileSafely(dir.file("seq.txt"), "new"), 0);

    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::vector<std::string> expected = kept;
    expected.push_back("seq.txt");
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST(WriteFileSafely, ADanglingLinkIsFollowedAndTheFileItNamesCreated)
{
    support::TempDir dir;
    std::filesystem::create_directory(dir.file("elsewhere"));
    std::filesystem::create_symlink("elsewhere/seq.txt", dir.file("sequenza_temp.txt"));
    // Makes a chain of two links, the first absolute and the second relative, ending at a file
    // that does not exist yet. Both links must survive and the file must appear in "elsewhere".
    std::filesystem::create_symlink(dir.file("sequenza_temp.txt"), dir.file("second.txt"));
    // Points to itself, so following it can never finish and has to end in ELOOP.
    std::filesystem::create_symlink("loop.txt", dir.file("loop.txt"));

    ASSERT_EQ(WriteFileSafely(dir.file("second.txt"), "START 1 2\r\n"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("sequenza_temp.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("second.txt")));
    EXPECT_EQ(support::readFile(dir.file("elsewhere/seq.txt")), "START 1 2\r\n");
    EXPECT_EQ(WriteFileSafely(dir.file("loop.txt"), "x"), ELOOP);
}

TEST(WriteFileSafely, AFifoIsNeverWrittenEvenWhenTheProcessMay)
{
    support::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    // mkfifo applies the umask, which would turn 0666 into 0644 under 022; chmod does not. With
    // the permission given, the refusal can come only from the type. Nobody reads the fifo, so a
    // blocking open for writing would hang the test.
    ASSERT_EQ(::chmod(dir.file("fifo").c_str(), 0666), 0);
    EXPECT_EQ(WriteFileSafely(dir.file("fifo"), "new"), ErrorNotRegularFile);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
}

namespace {

#if defined(__x86_64__)
sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return {code, 0, 0, k};
}

sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no)
{
    return {code, yes, no, k};
}

// One call the filter answers itself: every call of that number, or only those with one of
// `bits` set in an argument's low 32 bits.
struct Refusal
{
    long call;
    std::uint32_t action;
    int argument = -1;
    std::uint32_t bits = 0;
};

// Installs a seccomp filter on this process, for good: only in a child. Throws "skip: ..." where
// the kernel refuses it.
void refuseCalls(const std::vector<Refusal> &refusals)
{
    constexpr auto load = std::uint16_t(BPF_LD | BPF_W | BPF_ABS);
    constexpr auto equal = std::uint16_t(BPF_JMP | BPF_JEQ | BPF_K);
    constexpr auto anyBit = std::uint16_t(BPF_JMP | BPF_JSET | BPF_K);
    constexpr auto answer = std::uint16_t(BPF_RET | BPF_K);
    std::vector<sock_filter> program = {
        statement(load, offsetof(seccomp_data, arch)),
        jump(equal, AUDIT_ARCH_X86_64, 1, 0),
        statement(answer, SECCOMP_RET_ALLOW),
        statement(load, offsetof(seccomp_data, nr)),
    };
    for (const Refusal &refusal : refusals) {
        const auto call = std::uint32_t(refusal.call);
        if (refusal.argument < 0) {
            program.push_back(jump(equal, call, 0, 1));
            program.push_back(statement(answer, refusal.action));
            continue;
        }
        program.push_back(jump(equal, call, 0, 4));
        program.push_back(statement(
            load, std::uint32_t(offsetof(seccomp_data, args) + 8 * std::size_t(refusal.argument))));
        program.push_back(jump(anyBit, refusal.bits, 0, 1));
        program.push_back(statement(answer, refusal.action));
        program.push_back(statement(load, offsetof(seccomp_data, nr)));
    }
    program.push_back(statement(answer, SECCOMP_RET_ALLOW));
    const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        throw std::runtime_error(std::string("skip: seccomp: ") + std::strerror(errno));
}

std::uint32_t failWith(int error)
{
    return SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA);
}

// What a rename does before it is refused: `swappedFile` becomes a link of another user to
// `swappedTo`, as that user may do in a shared folder between a look at the file and its opening.
const char *swappedFile = nullptr;
const char *swappedTo = nullptr;

void swapAndRefuseRename(int, siginfo_t *, void *context)
{
    const int saved = errno;
    if (::unlink(swappedFile) != 0 || ::symlink(swappedTo, swappedFile) != 0 ||
        ::lchown(swappedFile, 1234, 1234) != 0)
        ::_exit(4);
    static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RAX] = -EPERM;
    errno = saved;
}
#endif

// What a save as root (or as nobody) through `path` gave: "" or the reason it failed. In `folder`
// when one is given, for a name without a folder.
std::string saveAs(bool nobody, const std::string &path, const std::string &folder = "")
{
    const auto outcome = support::runInChild(
        [&] {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                throw std::runtime_error("chdir failed");
            save(path, "planted");
        },
        nobody);
    return outcome.signal != 0 ? "killed" : outcome.message;
}

} // namespace

// In a folder that everyone may write to and only a file's owner may remove from (like /tmp),
// anyone can plant a link: it is followed only when it belongs to the follower or to the
// folder's owner, as the kernel does with fs.protected_symlinks, and never to a missing file.
TEST(WriteFileSafely, ALinkInASharedStickyFolderIsFollowedOnlyWhereTheKernelWouldFollowIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users and a save as another user need root";
    support::TempDir dir;
    const std::string home = dir.file("home");
    std::filesystem::create_directory(home);
    std::filesystem::permissions(home, std::filesystem::perms(0777));
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}) {
        support::writeFile(home + "/" + name, "precious");
        std::filesystem::permissions(home + "/" + name, std::filesystem::perms(0666));
    }
    for (const auto &[name, mode] : {std::pair{"shared", 01777u}, std::pair{"open", 0777u}}) {
        std::filesystem::create_directory(dir.file(name));
        std::filesystem::permissions(dir.file(name), std::filesystem::perms(mode));
    }
    constexpr uid_t Root = 0, Nobody = 65534, Other = 1234;
    const struct
    {
        const char *link;   // in dir
        const char *target; // in home, by its full path
        uid_t owner;        // of the link
        bool nobodySaves;   // else root
        const char *saved;  // the path the save is given: the link's, or beneath it
        const char *reason;
    } cases[] = {
        // Planted by another user: root, who may write anything, must not be turned.
        {"shared/sequenza_temp.txt", "a.txt", Nobody, false, "sequenza_temp.txt",
         "Permission denied"},
        {"shared/fresh.txt", "new1.txt", Nobody, false, "shared/fresh.txt", "Permission denied"},
        {"shared/folder", "", Nobody, false, "shared/folder/b.txt", "Permission denied"},
        {"shared/others.txt", "c.txt", Other, true, "shared/others.txt", "Permission denied"},
        // The follower's own link, and the folder owner's, are followed; a missing file never.
        {"shared/own.txt", "d.txt", Nobody, true, "shared/own.txt", ""},
        {"shared/owners.txt", "e.txt", Root, true, "shared/owners.txt", ""},
        {"shared/ownfresh.txt", "new2.txt", Nobody, true, "shared/ownfresh.txt",
         "Permission denied"},
        // A folder without the sticky bit protects nothing: there a link is always followed.
        {"open/link.txt", "f.txt", Nobody, false, "open/link.txt", ""},
    };
    for (const auto &c : cases) {
        const std::string link = dir.file(c.link);
        std::filesystem::create_symlink(*c.target ? home + "/" + c.target : home, link);
        ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        const bool bare = std::string(c.saved).find('/') == std::string::npos;
        EXPECT_EQ(saveAs(c.nobodySaves, bare ? c.saved : dir.file(c.saved),
                         bare ? dir.file("shared") : ""),
                  c.reason);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(c.link)));
    }
    for (const auto &[name, content] :
         {std::pair{"a.txt", "precious"}, std::pair{"b.txt", "precious"},
          std::pair{"c.txt", "precious"}, std::pair{"d.txt", "planted"},
          std::pair{"e.txt", "planted"}, std::pair{"f.txt", "planted"}})
        EXPECT_EQ(support::readFile(home + "/" + name), content) << name;
    EXPECT_EQ(entries(home), 6u); // neither new1.txt nor new2.txt
    EXPECT_EQ(entries(dir.file("shared")), 7u);
}

// A save that may not rename over another user's file in a shared folder writes it in place (a
// file of the folder's owner, whom the folder trusts); its owner may swap it for a link just
// before: the link is not followed.
TEST(WriteFileSafely, AFileSwappedForALinkBeforeItIsWrittenInPlaceIsNotFollowed)
{
#if defined(__x86_64__)
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root";
    support::TempDir dir;
    const std::string shared = dir.file("shared");
    const std::string path = shared + "/sequenza_temp.txt";
    const std::string victim = dir.file("important.txt");
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    ASSERT_EQ(::chown(shared.c_str(), 1234, 1234), 0);
    support::writeFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    support::writeFile(victim, "precious");
    const auto outcome = support::runInChild([&] {
        swappedFile = path.c_str();
        swappedTo = victim.c_str();
        struct sigaction action = {};
        action.sa_sigaction = swapAndRefuseRename;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSYS, &action, nullptr);
        refuseCalls({{SYS_rename, SECCOMP_RET_TRAP},
                     {SYS_renameat, SECCOMP_RET_TRAP},
                     {SYS_renameat2, SECCOMP_RET_TRAP}});
        save(path, "planted");
    });
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message;
    EXPECT_EQ(outcome.message, "Too many levels of symbolic links");
    EXPECT_EQ(support::readFile(victim), "precious");
    EXPECT_EQ(entries(shared), 1u);
#else
    GTEST_SKIP() << "the seccomp filter of this test is written for x86-64";
#endif
}

// The temporary and the backup copy have names of their own beside the file: they must fit when
// the file's name has all the room the file system allows.
TEST(WriteFileSafely, EveryNameTheFileSystemAllowsCanBeSaved)
{
    support::TempDir dir;
    std::string accented;
    while (accented.size() < 250)
        accented += "\xC3\xA8"; // è
    for (const std::string &name :
         {std::string(241, 's') + ".txt", std::string(251, 'l') + ".txt", accented + ".txt"}) {
        SCOPED_TRACE(name.size());
        const std::string path = dir.file(name);
        EXPECT_EQ(WriteFileSafely(path, "created"), 0);
        EXPECT_EQ(WriteFileSafely(path, "replaced"), 0);
        EXPECT_EQ(support::readFile(path), "replaced");
        std::filesystem::create_hard_link(path, dir.file("other"));
        EXPECT_EQ(WriteFileSafely(path, "in place"), 0); // its old content waits in a copy
        EXPECT_EQ(support::readFile(dir.file("other")), "in place");
        std::filesystem::remove(dir.file("other"));
        EXPECT_EQ(entries(dir.path()), 1u);
        std::filesystem::remove(path);
    }
}

// Where the file system cannot make an unnamed file, the temporary has a name from the start: a
// killed save leaves it, and the next save removes it, whatever the length of the file's name.
TEST(WriteFileSafely, TheTemporaryOfAKilledSaveIsRemovedByTheNextSaveOfItsFile)
{
#if defined(__x86_64__)
    support::TempDir dir;
    for (const std::string &name : {std::string("seq.txt"), std::string(251, 'l') + ".txt"}) {
        SCOPED_TRACE(name.size());
        const std::string path = dir.file(name);
        support::writeFile(path, OldText);
        const auto outcome = support::runInChild([&] {
            refuseCalls({{SYS_openat, failWith(EOPNOTSUPP), 2, O_TMPFILE & ~O_DIRECTORY},
                         {SYS_open, failWith(EOPNOTSUPP), 1, O_TMPFILE & ~O_DIRECTORY}});
            limitFileSize(4096, true);
            static_cast<void>(WriteFileSafely(path, newText()));
        });
        if (outcome.message.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << outcome.message;
        ASSERT_EQ(outcome.signal, SIGXFSZ) << outcome.message;
        EXPECT_EQ(support::readFile(path), OldText);
        EXPECT_EQ(entries(dir.path()), 2u); // and the temporary

        ASSERT_EQ(WriteFileSafely(path, "new"), 0);
        EXPECT_EQ(support::readFile(path), "new");
        EXPECT_EQ(entries(dir.path()), 1u);
        std::filesystem::remove(path);
    }
#else
    GTEST_SKIP() << "the seccomp filter of this test is written for x86-64";
#endif
}

namespace {

// The file's extended attribute, or "" when it has none of that name.
std::string attribute(const std::string &path, const char *name)
{
    char value[1024];
    const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? std::string() : std::string(value, std::size_t(length));
}

// A POSIX access list as the kernel keeps it in system.posix_acl_access: version 2, then entries
// of a tag, the rights and an id (-1 where the tag needs none), in the kernel's order.
std::string accessList(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char(value >> 8 * i & 0xFF);
    };
    put(2, 4);
    for (const auto &[tag, rights, id] : entries) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    }
    return bytes;
}

constexpr std::uint32_t NoId = 0xFFFFFFFF;

} // namespace

// The new file gets the old one's access list and extended attributes, and where the list cannot
// be given, the owning group keeps only what the list gave it: the mode is never wider.
TEST(WriteFileSafely, AReplaceKeepsTheAccessListAndTheExtendedAttributes)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    support::writeFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // As `setfacl -m u:nobody:rw` leaves it: the mask, rw-, shows as the mode's group bits.
    const std::string list = accessList(
        {{0x01, 6, NoId}, {0x02, 6, 65534}, {0x04, 4, NoId}, {0x10, 6, NoId}, {0x20, 0, NoId}});
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(path.c_str(), "user.moradel", "kept", 4, 0), 0);
    const bool security = ::setxattr(path.c_str(), "security.moradel", "label", 5, 0) == 0;
    ASSERT_EQ(statOf(path).st_mode & 07777, 0660u);
    const ino_t before = statOf(path).st_ino;

    ASSERT_EQ(WriteFileSafely(path, "new"), 0);
    EXPECT_NE(statOf(path).st_ino, before);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), list);
    EXPECT_EQ(attribute(path, "user.moradel"), "kept");
    if (security) {
        EXPECT_EQ(attribute(path, "security.moradel"), "label");
    }
    EXPECT_EQ(statOf(path).st_mode & 07777, 0660u);
    EXPECT_EQ(entries(dir.path()), 1u);

    // A file without a list of its own gets none from its folder's default list.
    const std::string folder = dir.file("shared");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0),
              0);
    const std::string plain = folder + "/plain.txt";
    ASSERT_EQ(WriteFileSafely(plain, "old"), 0);
    ASSERT_EQ(::removexattr(plain.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    ASSERT_EQ(WriteFileSafely(plain, "new"), 0);
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), "");
    EXPECT_EQ(statOf(plain).st_mode & 07777, 0640u);

#if defined(__x86_64__)
    const auto outcome = support::runInChild([&] {
        refuseCalls({{SYS_fsetxattr, failWith(EOPNOTSUPP)}, {SYS_setxattr, failWith(EOPNOTSUPP)}});
        save(path, "newer");
    });
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message;
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(support::readFile(path), "newer");
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), "");
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u); // group r--, as group:: was
#endif
}

// A file bind-mounted on its own (a container's configuration file) cannot be renamed over.
TEST(WriteFileSafely, ABindMountedFileIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    support::TempDir dir;
    const std::string source = dir.file("source.INI");
    const std::string folder = dir.file("bin");
    const std::string path = folder + "/moradel.INI";
    std::filesystem::create_directory(folder);
    support::writeFile(source, OldText);
    support::writeFile(path, "");
    const auto outcome = support::runInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error(std::string("skip: ") + std::strerror(errno));
        save(path, "new");
        if (support::readFile(path) != "new")
            throw std::runtime_error("the mounted file does not show the new content");
    });
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message;
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(support::readFile(source), "new");
    EXPECT_EQ(entries(folder), 1u);
}

// The old content's copy is made piece by piece and keeps the holes: a file far larger than the
// memory the process may take, with several names, is saved.
TEST(WriteFileSafely, AHugeSparseFileWithSeveralNamesIsSavedInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes more address space than the cap";
#endif
    support::TempDir dir;
    const std::string path = dir.file("a.vcd");
    constexpr off_t Huge = off_t(100) << 30;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const bool made = ::pwrite(fd, "old", 3, 0) == 3 &&
                          ::pwrite(fd, "tail", 4, Huge / 2) == 4 && ::ftruncate(fd, Huge) == 0;
        ::close(fd);
        if (!made)
            GTEST_SKIP() << "no sparse file of 100 GB here: " << std::strerror(errno);
    }
    std::filesystem::create_hard_link(path, dir.file("b.vcd"));
    const auto outcome = support::runInChild([&] {
        const struct rlimit memory = {rlim_t(2) << 30, rlim_t(2) << 30};
        if (::setrlimit(RLIMIT_AS, &memory) != 0)
            throw std::runtime_error("setrlimit failed");
        save(path, "new");
    });
    EXPECT_EQ(outcome.message, "");
    ASSERT_EQ(std::filesystem::file_size(dir.file("b.vcd")), 3u);
    EXPECT_EQ(support::readFile(dir.file("b.vcd")), "new");
    EXPECT_EQ(entries(dir.path()), 2u);
}

namespace {

#if defined(__x86_64__)
// The file whose first fsync fails with EIO (0: the first regular file); the others are synced.
ino_t fsyncFailsOn = 0;
volatile sig_atomic_t fsyncFailed = 0;

void failOneFsync(int, siginfo_t *, void *context)
{
    const int saved = errno;
    auto *state = static_cast<ucontext_t *>(context);
    const int fd = static_cast<int>(state->uc_mcontext.gregs[REG_RDI]);
    struct stat info = {};
    long result = 0;
    if (!fsyncFailed && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        (fsyncFailsOn == 0 || info.st_ino == fsyncFailsOn)) {
        fsyncFailed = 1;
        result = -EIO;
    } else {
        result = ::syscall(SYS_fdatasync, fd) == 0 ? 0 : -errno;
    }
    state->uc_mcontext.gregs[REG_RAX] = result;
    errno = saved;
}
#endif

} // namespace

// A small file system of its own, filled up: only root may mount one.
TEST(WriteFileSafely, OnAFullDiskTheOldContentStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    support::TempDir dir;
    const auto outcome = support::runInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("moradel-test", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            throw std::runtime_error(std::string("skip: ") + std::strerror(errno));
        support::writeFile(dir.file("a.txt"), OldText);
        std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));
        support::writeFile(dir.file("c.txt"), OldText);
        // Fill the disk, then give back one page: the new text needs three, the file has one.
        const int filler = ::open(dir.file("filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string page(4096, 'x');
        while (::write(filler, page.data(), page.size()) > 0) {
        }
        if (::ftruncate(filler, ::lseek(filler, 0, SEEK_CUR) - 4096) != 0)
            throw std::runtime_error("ftruncate failed");
        ::close(filler);
        // The room is reserved before anything is written: a file without room is not touched.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const char *name : {"a.txt", "c.txt"}) {
            if (::inotify_add_watch(watch, dir.file(name).c_str(), IN_MODIFY) < 0)
                throw std::runtime_error("inotify_add_watch failed");
        }

        const std::string text = newText();
        for (const char *name : {"a.txt", "c.txt"}) {
            const int error = WriteFileSafely(dir.file(name), text);
            if (error != ENOSPC)
                throw std::runtime_error(std::string(name) + ": " + FileErrorText(error));
            if (support::readFile(dir.file(name)) != OldText)
                throw std::runtime_error(std::string(name) + " lost its content");
        }
        char event[4096];
        if (::read(watch, event, sizeof event) > 0)
            throw std::runtime_error("a file without room was written to");
        ::close(watch);
        if (!leftBeside(dir.path(), "a.txt").empty() || !leftBeside(dir.path(), "c.txt").empty())
            throw std::runtime_error("a failed save left a file behind");
        // With room, the same saves succeed.
        std::filesystem::remove(dir.file("filler"));
        for (const char *name : {"a.txt", "c.txt"}) {
            if (WriteFileSafely(dir.file(name), text) != 0 ||
                support::readFile(dir.file(name)) != text)
                throw std::runtime_error(std::string(name) + " was not saved with room");
        }
        if (support::readFile(dir.file("b.txt")) != text)
            throw std::runtime_error("the other name does not see the new text");
    });
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message;
    EXPECT_EQ(outcome.message, "");
}

// A disk that reports a failed write only when the data is synced: the save fails, the old content
// stays, and nothing is left beside it.
TEST(WriteFileSafely, AFailedSyncKeepsTheOldContentAndLeavesNothing)
{
#if defined(__x86_64__)
    support::TempDir dir;
    support::writeFile(dir.file("a.txt"), OldText);
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));
    support::writeFile(dir.file("c.txt"), OldText);
    const struct
    {
        const char *name;
        ino_t failsOn; // 0: the first file synced
        const char *what;
    } cases[] = {
        {"c.txt", 0, "the new file, before it replaces the old"},
        {"a.txt", 0, "the copy of the old content, before anything is written"},
        {"a.txt", statOf(dir.file("a.txt")).st_ino, "the file written in place"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = support::runInChild([&] {
            fsyncFailsOn = c.failsOn;
            struct sigaction action = {};
            action.sa_sigaction = failOneFsync;
            action.sa_flags = SA_SIGINFO;
            ::sigaction(SIGSYS, &action, nullptr);
            refuseCalls({{SYS_fsync, SECCOMP_RET_TRAP}});
            const int error = WriteFileSafely(dir.file(c.name), newText());
            if (!fsyncFailed)
                throw std::runtime_error("no sync failed");
            if (error != EIO)
                throw std::runtime_error("the save gave " + FileErrorText(error));
        });
        if (outcome.message.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << outcome.message;
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(support::readFile(dir.file(c.name)), OldText);
        EXPECT_EQ(entries(dir.path()), 3u);
    }
#else
    GTEST_SKIP() << "the seccomp filter of this test is written for x86-64";
#endif
}
