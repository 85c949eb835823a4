// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ProfileDocument.h"
#include "settings/Settings.h"

#include <cstddef>
#include <string>

namespace settings {

// What is not a regular file of at most MaxProfileFileBytes is never read: it reads as a missing
// file, and a write to it fails. A save never makes a file larger than that, so whatever a save
// wrote reads back; a file of up to 1 MiB leaves a save 64 KiB for its keys.
inline constexpr std::size_t MaxProfileFileBytes = 1024 * 1024 + 64 * 1024;

// The file at `path` as a document: 0, or the error of the read (ENOENT for a missing file), and
// then an empty document.
int ReadProfileDocument(const std::string &path, ProfileDocument &document);
// Replaces the file with the document in one save (platform::WriteFileSafely): the old content
// or the new, never a part. Throws EIniFileException "Unable to write to %s" with the file's full
// path, the file left as it was, also when the document outgrew MaxProfileFileBytes.
void SaveProfileDocument(const std::string &path, const ProfileDocument &document);

// A profile file reached as the Windows profile functions reach it: each read reads the file,
// each write reads it, changes it (ProfileDocument's rules) and saves it.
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
