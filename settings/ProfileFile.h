// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/Settings.h"

#include <cstddef>
#include <string>

namespace settings {

// A profile (INI) file read and written with the rules of the Windows profile functions: section
// and key names match case-insensitively, the first section and the first key of a name win,
// blanks around names and values and one pair of quotes around a value are dropped on read, ";"
// starts a comment line. A write changes one line, or adds one, and keeps every other byte; the
// file is saved as a whole (platform::WriteFileSafely), so a failed write leaves it as it was.
// Texts are UTF-8 here and Windows-1252 on disk. What is not a regular file of at most
// MaxProfileFileBytes is never read: it reads as a missing file, and a write to it fails.
inline constexpr std::size_t MaxProfileFileBytes = 1024 * 1024;

class ProfileFile
{
public:
    explicit ProfileFile(std::string path);

    const std::string &path() const { return m_path; }

    // The stored text, or the default (its trailing spaces removed) when the file, the section or
    // the key is missing or the file cannot be read.
    std::string readString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;
    // Stores the text at once, creating the file, the section or the key where missing. Throws
    // EIniFileException "Unable to write to %s" with the file's full path.
    void writeString(const std::string &section, const std::string &key, const std::string &value);
    // Every write has reached the disk already.
    void updateFile() {}

private:
    std::string m_path;
};

} // namespace settings
