// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include "platform/FileIO.h"
#include "platform/FileLocations.h"
#include "settings/ProfileFile.h"

#include <array>
#include <cerrno>

namespace settings {

namespace {

// Ties six named texts to section and key pairs of a profile file and derives that file's path
// from the executable's path. One table drives both directions: reading fills a SettingsTexts from
// a document and writing puts it back, so a field's section and key cannot differ between the two.
// Saving merges the texts into a fresh read of the file, then stores the whole document.
struct Entry
{
    const char *section;
    const char *key;
    std::string SettingsTexts::*field;
    const char *defaultText;
};

constexpr std::array<Entry, 6> Entries = {{
    {"Indirizzo porta", "Indirizzo", &SettingsTexts::ePort, "378"},
    {"Sequenza passi", "Passo1", &SettingsTexts::Edit1, "00"},
    {"Sequenza passi", "Passo2", &SettingsTexts::Edit2, "00"},
    {"Sequenza passi", "Passo3", &SettingsTexts::Edit3, "00"},
    {"Sequenza passi", "Passo4", &SettingsTexts::Edit4, "00"},
    {"Ritardo a Vmax", "Tempo", &SettingsTexts::Edit6, "2"},
}};

} // namespace

std::string SettingsPath(const std::string &executablePath)
{
    const auto slash = executablePath.find_last_of('/');
    // Only a dot inside the file name starts an extension. For "/opt/app.d/moradel" the last slash
    // is at 10, so nameStart is 11; the dot at 8 lies before it and ".INI" is appended.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = executablePath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return executablePath + ".INI";
    return executablePath.substr(0, dot) + ".INI";
}

std::string SettingsLocation(const std::string &executablePath)
{
    return platform::SettingsLocation(executablePath, SettingsPath(executablePath));
}

SettingsTexts LoadSettings(const std::string &path)
{
    ProfileDocument document;
    ReadProfileDocument(path, document);
    return SettingsOf(document);
}

SettingsTexts SettingsOf(const ProfileDocument &document)
{
    SettingsTexts texts;
    for (const Entry &entry : Entries)
        texts.*entry.field = document.readString(entry.section, entry.key, entry.defaultText);
    return texts;
}

void ApplySettings(ProfileDocument &document, const SettingsTexts &texts)
{
    for (const Entry &entry : Entries)
        document.writeString(entry.section, entry.key, texts.*entry.field);
}

void SaveSettings(const std::string &path, const SettingsTexts &texts)
{
    // An installed program's first save makes its configuration folder.
    if (const std::string folder = platform::UserConfigFolder();
        !folder.empty() && path.rfind(folder + "/", 0) == 0)
        static_cast<void>(platform::MakeFolderFor(path));
    // Read again: what changed in the file since the start (a hand edit) is kept, as the
    // profile functions keep it.
    ProfileDocument document;
    // A missing file is accepted, since the first save has none to read. Any other read error must
    // stop here, because saving would replace the file with a document that lacks its other
    // contents.
    if (const int error = ReadProfileDocument(path, document); error != 0 && error != ENOENT)
        throw EIniFileException("Unable to write to " + platform::FullPath(path));
    ApplySettings(document, texts);
    SaveProfileDocument(path, document);
}

} // namespace settings
