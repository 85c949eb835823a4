#include "settings/Settings.h"

#include "settings/ProfileFile.h"

#include <array>

namespace settings {

namespace {

struct Entry
{
    const char *section;
    const char *key;
    motion::TextField &field;
    const char *defaultText;
};

std::array<Entry, 6> entries(const SettingsFields &fields)
{
    return {{
        {"Indirizzo porta", "Indirizzo", fields.ePort, "378"},
        {"Sequenza passi", "Passo1", fields.Edit1, "00"},
        {"Sequenza passi", "Passo2", fields.Edit2, "00"},
        {"Sequenza passi", "Passo3", fields.Edit3, "00"},
        {"Sequenza passi", "Passo4", fields.Edit4, "00"},
        {"Ritardo a Vmax", "Tempo", fields.Edit6, "2"},
    }};
}

} // namespace

std::string SettingsPath(const std::string &executablePath)
{
    const auto slash = executablePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = executablePath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return executablePath + ".INI";
    return executablePath.substr(0, dot) + ".INI";
}

void LoadSettings(const std::string &path, const SettingsFields &fields)
{
    const ProfileFile ini(path);
    for (const Entry &entry : entries(fields))
        entry.field.setText(ini.readString(entry.section, entry.key, entry.defaultText));
}

void SaveSettings(const std::string &path, const SettingsFields &fields)
{
    ProfileFile ini(path);
    for (const Entry &entry : entries(fields))
        ini.writeString(entry.section, entry.key, entry.field.text());
    ini.updateFile();
}

} // namespace settings
