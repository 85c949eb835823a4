// SPDX-License-Identifier: GPL-3.0-or-later
// What a user setting up a rig is given: the example sections beside the program, and the help
// pages and the manual page, which must explain every key of the rig's sections.
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/RigKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The driver file's keys, which the manual page lists too.
const char *const DriverFileKeys[] = {"port",  "base",  "device", "allow",   "chip",
                                      "lines", "trace", "vcd",    "tracens", "vcdbus"};

const char *const PromisedExamples[] = {"uscita-mezzi-passi.INI", "uscita-step-dir-a4988.INI",
                                        "uscita-step-dir-drv8825.INI"};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of `folder` whose names end in one of `extensions`.
std::vector<fs::path> filesIn(const fs::path &folder,
                              std::initializer_list<const char *> extensions)
{
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const fs::path extension = entry.path().extension();
        if (entry.is_regular_file() &&
            std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The sections of the key table, each as a file heads it ("[Uscita]").
std::vector<std::string> rigSections()
{
    std::vector<std::string> found;
    for (const settings::RigKey &key : settings::RigKeys()) {
        const std::string header = std::string("[") + key.section + "]";
        if (found.empty() || found.back() != header)
            found.push_back(header);
    }
    return found;
}

// Whether `named` holds the key in one of its spellings: a document may use the one without an
// accent.
template<typename Named>
bool keyNamed(const settings::RigKey &key, Named named)
{
    if (named(key.key))
        return true;
    return std::any_of(key.spellings.begin(), key.spellings.end(),
                       [&](const char *spelling) { return named(spelling); });
}

// A key as groff's source writes it: the accented letters as their escapes.
std::string inGroff(std::string key)
{
    for (std::size_t at; (at = key.find("à")) != std::string::npos;)
        key.replace(at, std::string("à").size(), "\\(`a");
    return key;
}

// The words that the manual page sets in bold: the arguments of its lines of a bold macro (.B,
// .BI, .BR, .IB, .RB), each quoted argument one word.
std::vector<std::string> boldWords(const std::string &man)
{
    std::vector<std::string> words;
    std::size_t from = 0;
    while (from < man.size()) {
        std::size_t end = man.find('\n', from);
        if (end == std::string::npos)
            end = man.size();
        const std::string line = man.substr(from, end - from);
        from = end + 1;
        const std::size_t blank = line.find(' ');
        const std::string macro = line.substr(0, blank);
        if (blank == std::string::npos ||
            (macro != ".B" && macro != ".BI" && macro != ".BR" && macro != ".IB" && macro != ".RB"))
            continue;
        for (std::size_t at = blank; at < line.size();) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos)
                break;
            std::size_t stop;
            if (line[at] == '"') {
                stop = line.find('"', at + 1);
                words.push_back(line.substr(at + 1, stop - at - 1));
                stop = stop == std::string::npos ? line.size() : stop + 1;
            } else {
                stop = std::min(line.find(' ', at), line.size());
                words.push_back(line.substr(at, stop - at));
            }
            at = stop;
        }
    }
    return words;
}

const fs::path Data = MORADEL_DATA_DIR;

} // namespace

TEST(ShippedExamples, LieBesideTheBuiltProgramAsShipped)
{
    const fs::path shipped = Data / "esempi";
    for (const char *name : PromisedExamples)
        EXPECT_TRUE(fs::is_regular_file(shipped / name)) << name;
    for (const fs::path &file : filesIn(shipped, {".txt", ".INI"})) {
        SCOPED_TRACE(file.filename().string());
        const fs::path copy = fs::path(MORADEL_BUILT_EXAMPLES) / file.filename();
        ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(readFile(copy), readFile(file));
    }
}

// An editor in a UTF-8 locale shows plain ASCII right and saves it back unchanged; the section
// applies as it stands, with nothing in it that the readers do not know.
TEST(ShippedExamples, RigSectionsArePlainAsciiAndParseWithoutProblems)
{
    const std::vector<fs::path> examples = filesIn(Data / "esempi", {".INI"});
    ASSERT_GE(examples.size(), std::size(PromisedExamples));
    for (const fs::path &file : examples) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = readFile(file);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = bytes[i];
            EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F))
                << "byte " << int(c) << " at " << i;
        }

        const settings::OutputSettings output = settings::LoadOutputSettings(file.string());
        EXPECT_EQ(output.problems, "");
        EXPECT_NE(output.config.mode, platform::OutputMode::Phases) << "no [Uscita] applied";
        EXPECT_EQ(settings::LoadMotorSettings(file.string()).problems, "");

        std::string section;
        std::size_t from = 0;
        while (from < bytes.size()) {
            std::size_t end = bytes.find('\n', from);
            if (end == std::string::npos)
                end = bytes.size();
            std::string line = bytes.substr(from, end - from);
            from = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line = trimmed(line);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            const std::string key = trimmed(line.substr(0, line.find('=')));
            EXPECT_NE(settings::FindRigKey(section, settings::KeyNameFromFile(key)), nullptr)
                << "[" << section << "] " << key;
        }
    }
}

TEST(ShippedDocs, EveryRigKeyIsNamedInEachHelpPageAndTheManPage)
{
    for (const char *page : {"help.htm", "help_en.htm"}) {
        SCOPED_TRACE(page);
        const std::string text = readFile(Data / page);
        ASSERT_FALSE(text.empty());
        for (const std::string &section : rigSections())
            EXPECT_NE(text.find(section), std::string::npos) << section;
        for (const settings::RigKey &key : settings::RigKeys()) {
            EXPECT_TRUE(keyNamed(key, [&](const std::string &name) {
                return text.find("<code>" + name + "</code>") != std::string::npos;
            })) << key.key;
        }
    }

    const std::string man = readFile(fs::path(MORADEL_DOCS_DIR) / "moradel.1.in");
    ASSERT_FALSE(man.empty());
    const std::vector<std::string> bold = boldWords(man);
    const auto inBold = [&](const std::string &word) {
        return std::find(bold.begin(), bold.end(), word) != bold.end();
    };
    for (const std::string &section : rigSections())
        EXPECT_TRUE(inBold(section)) << section;
    for (const settings::RigKey &key : settings::RigKeys()) {
        EXPECT_TRUE(keyNamed(key, [&](const std::string &name) { return inBold(inGroff(name)); }))
            << key.key;
    }
    for (const char *key : DriverFileKeys)
        EXPECT_TRUE(inBold(key)) << key;
}
