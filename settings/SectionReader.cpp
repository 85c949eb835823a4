// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SectionReader.h"

#include "platform/FileIO.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace settings {

namespace {

using platform::Text;
using platform::TextArg;

// Turns the rig's sections into values by key and into texts about what is wrong in them.
// ReadRigSection matches a section's lines to the key table, and KeysOfSection, or KeysOfLookup
// for a plain lookup, offers the values as a KeySource, which SectionReader asks key by key while
// it collects refusals. SectionReport then joins the texts under a closing line. Keys read from a
// document are told apart by their address in the table, so a copy of a RigKey would not match.
// Texts about a key have section and spelling as %1 and %2, so further arguments start at %3.
Text keyProblem(platform::TextSource source, std::string_view section, const std::string &spelling,
                std::vector<TextArg> more = {})
{
    std::vector<TextArg> args = {TextArg::Name(std::string(section)), TextArg::Name(spelling)};
    for (TextArg &arg : more)
        args.push_back(std::move(arg));
    return Text(source, std::move(args));
}

} // namespace

KeySource KeysOfLookup(const SectionLookup &lookup)
{
    // The lookup is captured by copy, so the source can outlive the argument.
    return [lookup](const RigKey &key) -> std::optional<FoundKey> {
        // The table's own spelling, as the file should have it and as UTF-8 read as
        // Windows-1252, then the others likewise.
        std::vector<std::string> spellings;
        const auto add = [&spellings](const char *spelling) {
            spellings.emplace_back(spelling);
            // The UTF-8 bytes C3 A0 of "à" read as two Windows-1252 characters, so "unità" gets a
            // second form; plain ASCII such as "unita" comes out unchanged and is not tried twice.
            const std::string asRead = platform::Windows1252ToUtf8(spelling);
            if (asRead != spelling)
                spellings.push_back(asRead);
        };
        add(key.key);
        for (const char *spelling : key.spellings)
            add(spelling);
        // The first spelling that has a value wins, so the table's own beats the others wherever
        // they stand in the file. The line stays 0, as a lookup gives none.
        for (const std::string &spelling : spellings) {
            if (auto value = lookup(spelling))
                return FoundKey{spelling, std::move(*value), 0};
        }
        return std::nullopt;
    };
}

RigSection ReadRigSection(const ProfileDocument &document, std::string_view section)
{
    RigSection read;
    const auto entries = document.section(section, true);
    if (!entries)
        return read;
    // Set even when the section holds no keys, which tells an empty section from an absent one.
    read.present = true;
    for (const ProfileDocument::Entry &entry : *entries) {
        const std::string name = KeyNameFromFile(entry.name);
        const RigKey *key = FindRigKey(section, name);
        if (!key) {
            const RigKey *closest = ClosestRigKey(section, name);
            read.problems.push_back(
                keyProblem(MORADEL_TEXT("RigSettings", "[%1] %2: chiave sconosciuta; forse %3?"),
                           section, name, {TextArg::Name(closest ? closest->key : "")}));
            continue;
        }
        // Compares table entries, not spellings, so "unità=250" followed by "unita=300" is a
        // duplicate: 250 stays, and the second line is only reported, with the first one's
        // spelling and line.
        const auto first = std::find_if(read.keys.begin(), read.keys.end(),
                                        [key](const auto &found) { return found.first == key; });
        if (first != read.keys.end()) {
            read.problems.push_back(keyProblem(
                MORADEL_TEXT("RigSettings",
                             "[%1] %2: chiave già data come %3 alla riga %4; lasciarne una sola"),
                section, name,
                {TextArg::Name(first->second.spelling),
                 TextArg::Name(std::to_string(first->second.line))}));
            continue;
        }
        // The value is kept unchecked; its range or word is judged later, when a SectionReader
        // asks for it.
        read.keys.push_back({key, {name, platform::Windows1252ToUtf8(entry.value), entry.line}});
    }
    return read;
}

KeySource KeysOfSection(const RigSection &section)
{
    // Copies the keys, so the RigSection may be gone when the source is called.
    return [keys = section.keys](const RigKey &key) -> std::optional<FoundKey> {
        for (const auto &[found, value] : keys) {
            if (found == &key)
                return value;
        }
        return std::nullopt;
    };
}

void WriteRigValue(ProfileDocument &document, const RigKey &key, std::string_view value)
{
    // Stands only if no line of the section spells this key; the line is then added under the
    // table's name.
    std::string spelling = key.key;
    if (const auto entries = document.section(key.section, true)) {
        for (const ProfileDocument::Entry &entry : *entries) {
            if (FindRigKey(key.section, KeyNameFromFile(entry.name)) != &key)
                continue;
            // An exact comparison: a value differing only in case is written again. Returning here
            // leaves the document untouched.
            if (platform::Windows1252ToUtf8(entry.value) == value)
                return;
            // The file's own bytes, so that the same line is found whatever its code page.
            spelling = platform::Windows1252ToUtf8(entry.name);
            // Stops at the first line of the key, the one ReadRigSection takes its value from;
            // later duplicates stay as they are.
            break;
        }
    }
    document.writeString(key.section, spelling, value, true);
}

std::vector<Text> BrokenHeaderProblems(const ProfileDocument &document)
{
    std::vector<Text> problems;
    for (const ProfileDocument::Line &line : document.brokenHeaders(true)) {
        problems.emplace_back(
            MORADEL_TEXT("RigSettings", "Riga %1 del file delle impostazioni: \"%2\" non è "
                                        "un'intestazione di sezione (manca \"]\")"),
            std::vector<TextArg>{TextArg::Name(std::to_string(line.number)),
                                 TextArg::Name(platform::Windows1252ToUtf8(line.text))});
    }
    return problems;
}

const RigKey &SectionReader::key(const char *section, std::string_view name)
{
    // Matches the table's main spelling exactly, case included; the further spellings are not
    // tried.
    for (const RigKey &key : RigKeysOf(section)) {
        if (name == key.key)
            return key;
    }
    std::abort(); // a name of the readers' own, not of the file
}

void SectionReader::bad(const RigKey &key, const FoundKey &found)
{
    // Shows the spelling the file used, so that the user can find the line; a missing key has none
    // and is reported under the table's name.
    m_problems.push_back(keyProblem(
        MORADEL_TEXT("RigSettings", "[%1] %2: valore \"%3\" non valido; ammessi: %4"), m_section,
        found.spelling, {TextArg::Name(found.value), TextArg::Of(AcceptedValues(key))}));
}

void SectionReader::missingForStepDir(const RigKey &key)
{
    m_problems.push_back(
        keyProblem(MORADEL_TEXT("RigSettings", "[%1] %2: manca (modo = step/dir); ammessi: %3"),
                   m_section, key.key, {TextArg::Of(AcceptedValues(key))}));
}

void SectionReader::missingForRamp(const RigKey &key)
{
    m_problems.push_back(keyProblem(
        MORADEL_TEXT("RigSettings",
                     "[%1] %2: manca; le altre chiavi della rampa valgono solo con essa; "
                     "ammessi: %3"),
        m_section, key.key, {TextArg::Of(AcceptedValues(key))}));
}

// Absent and refused both give nothing; only a refused value adds a problem, so ok() tells them
// apart. With a range of 0 to 100, "250" and "12 ns" are both refused, the second for its blank
// and unit.
std::optional<std::int64_t> SectionReader::number(std::string_view name)
{
    const RigKey &k = key(name);
    const auto found = value(k);
    if (!found)
        return std::nullopt;
    const auto number = RigNumber(k, found->value);
    if (!number)
        bad(k, *found);
    return number;
}

std::optional<std::size_t> SectionReader::choice(std::string_view name)
{
    const RigKey &k = key(name);
    const auto found = value(k);
    if (!found)
        return std::nullopt;
    // The index counts within the key's own choices, so callers depend on the order of the words
    // in the table.
    const auto index = RigChoice(k, found->value);
    if (!index)
        bad(k, *found);
    return index;
}

Text SectionReport(const char *section, const std::vector<Text> &lines,
                   platform::TextSource closing)
{
    // No closing line without problems: the empty text is how callers see that there is nothing to
    // report.
    if (lines.empty())
        return {};
    std::vector<Text> all = lines;
    all.emplace_back(closing, std::vector<TextArg>{TextArg::Name(section)});
    return Text::Join(all, "\n");
}

platform::TextSource MotionRefusedClosing()
{
    // Returned with %1 still open; SectionReport fills in the section's name when this is passed
    // as its closing.
    return MORADEL_TEXT("RigSettings", "Le impostazioni di [%1] non sono applicate: il pannello "
                                       "non muove il motore finché non sono corrette.");
}

} // namespace settings
