// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProfileFile.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <utility>

namespace settings {

namespace {

// Moves a ProfileDocument between disk and memory. ProfileFile keeps only the path and repeats the
// whole read, or the read, change and save, at each call, so it holds no contents that could go
// stale. A failed read yields an empty document, while a failed write ends in the exception thrown
// here.
[[noreturn]] void failToWrite(const std::string &path)
{
    throw EIniFileException("Unable to write to " + platform::FullPath(path));
}

} // namespace

int ReadProfileDocument(const std::string &path, ProfileDocument &document)
{
    std::string bytes;
    const int error = platform::ReadWholeFile(path, MaxProfileFileBytes, bytes);
    document = error == 0 ? ProfileDocument(std::move(bytes)) : ProfileDocument();
    return error;
}

void SaveProfileDocument(const std::string &path, const ProfileDocument &document)
{
    // The size is tested first, so a document that is too large never reaches the file.
    if (document.bytes().size() > MaxProfileFileBytes ||
        platform::WriteFileSafely(path, document.bytes()) != 0)
        failToWrite(path);
}

ProfileFile::ProfileFile(std::string path)
    : m_path(std::move(path))
{}

std::string ProfileFile::readString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue) const
{
    ProfileDocument document;
    ReadProfileDocument(m_path, document);
    return document.readString(section, key, defaultValue);
}

void ProfileFile::writeString(const std::string &section, const std::string &key,
                              const std::string &value)
{
    ProfileDocument document;
    // Only a missing file may start out empty. After another error the document is empty as well,
    // and saving it would replace contents that were merely unreadable.
    if (const int error = ReadProfileDocument(m_path, document); error != 0 && error != ENOENT)
        failToWrite(m_path);
    document.writeString(section, key, value);
    SaveProfileDocument(m_path, document);
}

} // namespace settings
