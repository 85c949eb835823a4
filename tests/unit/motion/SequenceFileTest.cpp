// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/SequenceFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace motion;

TEST(SequenceFile, Windows1252OnDiskUtf8InMemoryAndEveryLineBreakBecomesCrLf)
{
    support::TempDir dir;
    const std::string path = dir.file("seq.txt");
    // After the three kinds of line break come three bytes above ASCII: E8 is è, 80 is the euro
    // sign, and 9D, which Windows-1252 leaves unassigned, is kept as U+009D. The last two LFs are
    // two breaks, not one.
    support::writeFile(path, "STOP 1000\rSTART 3000 20\nINVERTI\r\n\xE8\x80\x9D\n\n");
    EXPECT_EQ(LoadSequenceFile(path),
              "STOP 1000\r\nSTART 3000 20\r\nINVERTI\r\n\xC3\xA8\xE2\x82\xAC\xC2\x9D\r\n\r\n");

    // The literal is split before the 5, which would otherwise be read as a further digit of the
    // hex escape. The final character, a Greek omega, has no Windows-1252 byte and is saved as a
    // question mark.
    SaveSequenceFile(path, "START 1 2\r\n\xC3\xA8\xE2\x82\xAC"
                           "5\xCE\xA9");
    EXPECT_EQ(support::readFile(path), "START 1 2\r\n\xE8\x80"
                                       "5?");
    // Saving nothing must empty the file, not leave the earlier text.
    SaveSequenceFile(path, "");
    EXPECT_EQ(support::readFile(path), "");
}

TEST(SequenceFile, OnlyARegularFileOfBoundedSizeIsRead)
{
    support::TempDir dir;
    // A plain blocking open of a FIFO without a writer would wait forever, so a loader that tried
    // it would hang here.
    ASSERT_EQ(::mkfifo(dir.file("fifo.txt").c_str(), 0666), 0);
    // The link is followed to a device that never reaches an end of file, so its size can't bound
    // the read.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.txt"));
    support::writeFile(dir.file("big.txt"), "");
    std::filesystem::resize_file(dir.file("big.txt"), MaxSequenceFileBytes + 1);
    // The limit itself is still accepted. With no line breaks to widen, the loaded text has the
    // same length as the file.
    support::writeFile(dir.file("full.txt"), std::string(MaxSequenceFileBytes, 'x'));

    const struct
    {
        const char *name;
        const char *reason;
    } refused[] = {
        {"fifo.txt", "Not a regular file"},
        {"zero.txt", "Not a regular file"},
        {"big.txt", "File too large"},
    };
    for (const auto &c : refused) {
        try {
            LoadSequenceFile(dir.file(c.name));
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EFOpenError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open file \"" + dir.file(c.name) + "\". " + c.reason);
        }
    }
    EXPECT_EQ(LoadSequenceFile(dir.file("full.txt")).size(), MaxSequenceFileBytes);
}

// A relative name is reported as an absolute path. The checks are non-fatal, so a wrong message
// still reaches the line that restores the working directory.
TEST(SequenceFile, ErrorsNameTheFullPathAndTheReason)
{
    support::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    try {
        LoadSequenceFile("sequenza_temp.txt");
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError &error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + dir.file("sequenza_temp.txt") +
                                                 "\". No such file or directory");
    }
    try {
        // The message has the path normalized, "missing/../missing/x.txt" becoming
        // "missing/x.txt", though no such folder exists.
        SaveSequenceFile("missing/../missing/x.txt", "x");
        ADD_FAILURE() << "saved";
    } catch (const EFCreateError &error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + dir.file("missing/x.txt") +
                                                 "\". No such file or directory");
    }
    std::filesystem::current_path(previous);
}

TEST(SequenceFile, WritableFileInAReadOnlyFolderIsSaved)
{
    support::TempDir dir;
    const std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/sequenza_temp.txt";
    support::writeFile(path, "STOP 500\r\n");
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    // Set after the file is written. New entries are now refused, so the save can't go through a
    // temporary file beside the target and has to write the existing file itself.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    // Run without privileges because root ignores the permission bits. An empty result means that
    // nothing was thrown.
    EXPECT_EQ(support::runUnprivileged([&] { SaveSequenceFile(path, "START 1 2"); }), "");
    EXPECT_EQ(support::readFile(path), "START 1 2");
}

// Unlike the test above, the file isn't opened to other users, so neither writing it nor creating
// another beside it is possible.
TEST(SequenceFile, FailedSaveLeavesThePreviousFileAsItWas)
{
    support::TempDir dir;
    const std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/seq.txt";
    support::writeFile(path, "STOP 500\r\n");
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    const std::string message = support::runUnprivileged([&] { SaveSequenceFile(path, "START"); });
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(support::readFile(path), "STOP 500\r\n");
    // The file is still the folder's single entry: the failed save left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}
