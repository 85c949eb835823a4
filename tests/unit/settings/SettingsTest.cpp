#include "settings/Settings.h"
#include "tests/sim/FakeControls.h"
#include "tests/sim/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace settings;

namespace {

struct Fields
{
    sim::FakeTextField ePort{"x", 4}, Edit1{"x"}, Edit2{"x"}, Edit3{"x"}, Edit4{"x"}, Edit6{"x"};
    SettingsFields refs{ePort, Edit1, Edit2, Edit3, Edit4, Edit6};

    std::vector<std::string> texts() const
    {
        return {ePort.text(), Edit1.text(), Edit2.text(), Edit3.text(), Edit4.text(), Edit6.text()};
    }
};

const char *const FreshFile = "[Indirizzo porta]\r\nIndirizzo=378\r\n"
                              "[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\nPasso3=00\r\n"
                              "Passo4=00\r\n[Ritardo a Vmax]\r\nTempo=2\r\n";

} // namespace

TEST(SettingsPath, ExtensionOfTheFileNameBecomesIni)
{
    EXPECT_EQ(SettingsPath("/opt/moradel/moradel"), "/opt/moradel/moradel.INI");
    EXPECT_EQ(SettingsPath("/D/motore/panel.exe"), "/D/motore/panel.INI");
    EXPECT_EQ(SettingsPath("/a/b.c.d"), "/a/b.c.INI");
    EXPECT_EQ(SettingsPath("/opt/v2.0/moradel"), "/opt/v2.0/moradel.INI");
}

TEST(Settings, FirstRunShowsTheDefaultsAndSaveWritesAllSixKeys)
{
    sim::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    Fields f;
    LoadSettings(path, f.refs);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"378", "00", "00", "00", "00", "2"}));
    SaveSettings(path, f.refs);
    EXPECT_EQ(sim::readFile(path), FreshFile);
}

TEST(Settings, MissingKeysTakeTheirDefaultsAndValuesAreTakenAsText)
{
    sim::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    sim::writeFile(path, "[Sequenza passi]\r\nPasso3=0C\r\nPasso4=\r\nPasso1=ZZ\r\n"
                         "[Indirizzo porta]\r\nIndirizzo=12345\r\n");
    Fields f;
    LoadSettings(path, f.refs);
    // The typing limit of ePort does not cut a loaded text.
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"12345", "ZZ", "00", "0C", "", "2"}));
}

TEST(Settings, SaveReplacesTheValuesAndKeepsTheRest)
{
    sim::TempDir dir;
    const std::string path = dir.file("moradel.INI");
    sim::writeFile(path, "; mine\r\n[Ritardo a Vmax]\r\nTempo=9\r\nAltro=1\r\n");
    Fields f;
    LoadSettings(path, f.refs);
    f.ePort.setText("3BC");
    SaveSettings(path, f.refs);
    EXPECT_EQ(sim::readFile(path), "; mine\r\n[Ritardo a Vmax]\r\nTempo=9\r\nAltro=1\r\n"
                                   "[Indirizzo porta]\r\nIndirizzo=3BC\r\n"
                                   "[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\nPasso3=00\r\n"
                                   "Passo4=00\r\n");
}

TEST(Settings, UnwritableFolderKeepsTheOldFileAndNamesItsFullPath)
{
    sim::TempDir dir;
    const std::string folder = dir.file("bin");
    std::filesystem::create_directory(folder);
    const std::string path = SettingsPath(folder + "/moradel");
    const std::string old = "[Indirizzo porta]\nIndirizzo=278\n";
    sim::writeFile(path, old);
    std::filesystem::permissions(folder, std::filesystem::perms(0555));

    Fields f;
    LoadSettings(path, f.refs);
    EXPECT_EQ(f.ePort.text(), "278");
    f.ePort.setText("3BC");
    const std::string message = sim::runUnprivileged([&] { SaveSettings(path, f.refs); });
    EXPECT_EQ(message, "Unable to write to " + folder + "/moradel.INI");
    EXPECT_EQ(sim::readFile(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(Settings, CopyOfTheExecutableUnderAnotherNameUsesItsOwnFile)
{
    sim::TempDir dir;
    sim::writeFile(dir.file("moradel.INI"), "[Indirizzo porta]\r\nIndirizzo=278\r\n");
    sim::writeFile(dir.file("copia.INI"), "[Indirizzo porta]\r\nIndirizzo=3BC\r\n");
    Fields f;
    LoadSettings(SettingsPath(dir.file("copia")), f.refs);
    EXPECT_EQ(f.ePort.text(), "3BC");
    f.ePort.setText("2F8");
    SaveSettings(SettingsPath(dir.file("copia")), f.refs);
    EXPECT_EQ(sim::readFile(dir.file("moradel.INI")), "[Indirizzo porta]\r\nIndirizzo=278\r\n");
}
