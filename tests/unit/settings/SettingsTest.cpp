// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"
#include "settings/ProfileFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using namespace settings;

namespace {

// Flattens the texts in the order port, Edit1 to Edit4, Edit6, so that one EXPECT_EQ checks a
// whole load and prints both lists on a mismatch. The expected vectors below must follow this
// order.
std::vector<std::string> all(const SettingsTexts &t)
{
    return {t.ePort, t.Edit1, t.Edit2, t.Edit3, t.Edit4, t.Edit6};
}

// What a save of the defaults into a missing file must produce. The first-run test compares it
// byte for byte, so the order of sections and keys and the CRLF line ends all count.
const char *const FreshFile = "[Indirizzo porta]\r\nIndirizzo=378\r\n"
                              "[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\nPasso3=00\r\n"
                              "Passo4=00\r\n[Ritardo a Vmax]\r\nTempo=2\r\n";

} // namespace

TEST(SettingsPath, ExtensionOfTheFileNameBecomesIni)
{
    EXPECT_EQ(SettingsPath("/opt/moradel/moradel"), "/opt/moradel/moradel.INI");
    EXPECT_EQ(SettingsPath("/D/motore/panel.exe"), "/D/motore/panel.INI");
    // Only what follows the last dot is replaced: b.c.d becomes b.c.INI, not b.INI.
    EXPECT_EQ(SettingsPath("/a/b.c.d"), "/a/b.c.INI");
    // A dot in a folder name is no extension. Cutting at the last dot of the whole path would give
    // /opt/v2.INI here.
    EXPECT_EQ(SettingsPath("/opt/v2.0/moradel"), "/opt/v2.0/moradel.INI");
}

TEST(Settings, FirstRunShowsTheDefaultsAndSaveWritesAllSixKeys)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // Nothing has been written at this path yet, so the load has to give the defaults without an
    // error.
    const SettingsTexts texts = LoadSettings(path);
    EXPECT_EQ(all(texts), (std::vector<std::string>{"378", "00", "00", "00", "00", "2"}));
    SaveSettings(path, texts);
    EXPECT_EQ(support::readFile(path), FreshFile);
}

TEST(Settings, MissingKeysTakeTheirDefaultsAndValuesAreTakenAsText)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // Passo4 is present but empty and must load as "", while the absent Passo2 takes its default
    // "00". ZZ and 12345 must come back unchanged, which shows that loading does not judge the
    // values. Passo1 stands last in its section, so the order of the keys must not matter either.
    support::writeFile(path, "[Sequenza passi]\r\nPasso3=0C\r\nPasso4=\r\nPasso1=ZZ\r\n"
                             "[Indirizzo porta]\r\nIndirizzo=12345\r\n");
    EXPECT_EQ(all(LoadSettings(path)),
              (std::vector<std::string>{"12345", "ZZ", "00", "0C", "", "2"}));
}

TEST(Settings, SaveReplacesTheValuesAndKeepsTheRest)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    support::writeFile(path, "; mine\r\n[Ritardo a Vmax]\r\nTempo=9\r\nAltro=1\r\n");
    SettingsTexts texts = LoadSettings(path);
    texts.ePort = "3BC";
    SaveSettings(path, texts);
    // The existing section stays first, with its comment line and the unrelated key Altro. The two
    // sections the file lacked are appended after it, filled with the changed port and the loaded
    // defaults.
    EXPECT_EQ(support::readFile(path), "; mine\r\n[Ritardo a Vmax]\r\nTempo=9\r\nAltro=1\r\n"
                                       "[Indirizzo porta]\r\nIndirizzo=3BC\r\n"
                                       "[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\nPasso3=00\r\n"
                                       "Passo4=00\r\n");
}

TEST(Settings, UnwritableFolderKeepsTheOldFileAndNamesItsFullPath)
{
    support::TempDir dir;
    const std::string folder = dir.file("bin");
    std::filesystem::create_directory(folder);
    const std::string path = SettingsPath(folder + "/moradel");
    const std::string old = "[Indirizzo porta]\nIndirizzo=278\n";
    support::writeFile(path, old);
    // The file has to be written before this, because mode 0555 stops an ordinary user from
    // creating or renaming entries in the folder.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));

    SettingsTexts texts = LoadSettings(path);
    EXPECT_EQ(texts.ePort, "278");
    texts.ePort = "3BC";
    // The save runs without privileges because root would pass the folder's permission check. The
    // text of the exception comes back as the result, to be compared with the expected message.
    const std::string message = support::runUnprivileged([&] { SaveSettings(path, texts); });
    EXPECT_EQ(message, "Unable to write to " + folder + "/moradel.INI");
    EXPECT_EQ(support::readFile(path), old);
    // One entry means that the failed save left no temporary file beside the settings.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(Settings, WritableFileInAReadOnlyFolderIsSaved)
{
    support::TempDir dir;
    const std::string folder = dir.file("bin");
    std::filesystem::create_directory(folder);
    const std::string path = SettingsPath(folder + "/moradel");
    support::writeFile(path, FreshFile);
    // Mode 0666 lets another user write into the file, while 0555 on the folder rules out a new
    // file renamed over it. The save can therefore succeed only by writing into the existing file.
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));

    SettingsTexts texts = LoadSettings(path);
    texts.ePort = "3BC";
    EXPECT_EQ(support::runUnprivileged([&] { SaveSettings(path, texts); }), "");
    EXPECT_EQ(LoadSettings(path).ePort, "3BC");
}

TEST(Settings, WhatIsNotARegularFileReadsAsAMissingOneAndIsNotWritten)
{
    support::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, so a load that opened it
    // like a plain file would hang here.
    ASSERT_EQ(::mkfifo(dir.file("fifo.INI").c_str(), 0666), 0);
    // Reading /dev/zero never reaches an end, and the symbolic link shows that the target's kind
    // counts, not the link's.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.INI"));
    support::writeFile(dir.file("big.INI"), "[Indirizzo porta]\r\nIndirizzo=278\r\n");
    // One byte over the limit. The file still starts with a valid Indirizzo=278, so getting the
    // default 378 below proves that its beginning was not used.
    std::filesystem::resize_file(dir.file("big.INI"), MaxProfileFileBytes + 1);
    for (const char *name : {"fifo.INI", "zero.INI", "big.INI"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        EXPECT_EQ(all(LoadSettings(path)),
                  (std::vector<std::string>{"378", "00", "00", "00", "00", "2"}));
        try {
            SaveSettings(path, LoadSettings(path));
            ADD_FAILURE() << "saved";
        } catch (const EIniFileException &error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }
    // A save that renamed a new file over the FIFO would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.INI")));
}

TEST(Settings, CopyOfTheExecutableUnderAnotherNameUsesItsOwnFile)
{
    support::TempDir dir;
    support::writeFile(dir.file("moradel.INI"), "[Indirizzo porta]\r\nIndirizzo=278\r\n");
    support::writeFile(dir.file("copia.INI"), "[Indirizzo porta]\r\nIndirizzo=3BC\r\n");
    SettingsTexts texts = LoadSettings(SettingsPath(dir.file("copia")));
    EXPECT_EQ(texts.ePort, "3BC");
    texts.ePort = "2F8";
    SaveSettings(SettingsPath(dir.file("copia")), texts);
    // Saving through the path made from "copia" must leave the settings of the other name as they
    // were.
    EXPECT_EQ(support::readFile(dir.file("moradel.INI")), "[Indirizzo porta]\r\nIndirizzo=278\r\n");
}

// A folder an administrator prepared: the program's folder read-only, its settings file writable
// by the users. That file is loaded and saved in place; the user's configuration folder stays
// untouched. Without the file, the user's folder takes over.
TEST(Settings, APreparedFileBesideAReadOnlyProgramIsLoadedAndSavedInPlace)
{
    support::TempDir dir;
    const std::string folder = dir.file("portable");
    std::filesystem::create_directories(folder);
    // Created up front, so that the emptiness check at the end has a folder to look at.
    std::filesystem::create_directories(dir.file("config"));
    const std::string beside = folder + "/moradel.INI";
    support::writeFile(beside, "[Indirizzo porta]\r\nIndirizzo=278\r\n");
    std::filesystem::permissions(beside, std::filesystem::perms(0666));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));

    const std::string config = dir.file("config");
    EXPECT_EQ(support::runUnprivileged([&] {
                  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
                  const std::string path = SettingsLocation(folder + "/moradel");
                  SettingsTexts texts = LoadSettings(path);
                  if (path != beside || texts.ePort != "278")
                      throw std::runtime_error("loaded " + path);
                  texts.ePort = "3BC";
                  SaveSettings(path, texts);
                  // No copia.INI lies beside the program and the folder is read-only, so the
                  // user's folder is chosen. Asking for the location must not create anything: the
                  // check on the empty config folder comes after this call.
                  if (SettingsLocation(folder + "/copia") != config + "/moradel/copia.INI")
                      throw std::runtime_error("no file beside, yet not the user's folder");
              }),
              "");
    EXPECT_EQ(LoadSettings(beside).ePort, "3BC");
    EXPECT_TRUE(std::filesystem::is_empty(config));
}

// A file near the 1 MiB that a read takes: a save of keys it lacks grows it past 1 MiB, in one
// replace, and what was saved reads back. A save that would outgrow what a read takes writes
// nothing and says so.
TEST(Settings, AFileNearTheReadLimitSavesAllSixKeysOnceAndLoadsBack)
{
    support::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    // Builds a file of exactly the given size: a 9-byte header, as many 1025-byte comment lines as
    // fit, then a key "k" padded with v. The key needs 4 bytes besides its value, so at least 4
    // must remain after the last comment line. For 1'048'517 there are 1022 lines and 958 bytes
    // left, hence 954 times v.
    const auto fileOf = [](std::size_t size) {
        std::string bytes = "[Altro]\r\n";
        const std::string line = "; " + std::string(1021, 'x') + "\r\n";
        while (bytes.size() + line.size() <= size)
            bytes += line;
        bytes += "k=" + std::string(size - bytes.size() - 4, 'v') + "\r\n";
        return bytes;
    };

    // This is 59 bytes below 1 MiB (1'048'576). The three sections and six keys that the save
    // appends take 123 bytes, so the file ends at 1'048'640, 64 bytes past 1 MiB.
    const std::string near = fileOf(1'048'517);
    ASSERT_EQ(near.size(), 1'048'517u);
    support::writeFile(path, near);
    SettingsTexts texts = LoadSettings(path);
    texts.ePort = "3BC";
    texts.Edit6 = "7";
    SaveSettings(path, texts);
    EXPECT_EQ(support::readFile(path), near + "[Indirizzo porta]\r\nIndirizzo=3BC\r\n"
                                              "[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\n"
                                              "Passo3=00\r\nPasso4=00\r\n"
                                              "[Ritardo a Vmax]\r\nTempo=7\r\n");
    EXPECT_EQ(all(LoadSettings(path)), all(texts));
    SaveSettings(path, LoadSettings(path)); // and again: nothing grows
    EXPECT_EQ(all(LoadSettings(path)), all(texts));

    // Only 20 bytes of room remain. The first missing section with its key already takes 34, so
    // the save cannot fit and must leave the file as it was.
    const std::string full = fileOf(MaxProfileFileBytes - 20);
    support::writeFile(path, full);
    try {
        SaveSettings(path, texts);
        ADD_FAILURE() << "saved";
    } catch (const EIniFileException &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(support::readFile(path), full);
    // Still read, not missing.
    EXPECT_NE(ProfileFile(path).readString("Altro", "k", "none"), "none");
}
