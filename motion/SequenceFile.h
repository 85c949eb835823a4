// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Sequence text files: single-byte (Windows-1252) text, CR LF between lines. Texts in memory are
// UTF-8.
namespace motion {

// The largest sequence file that is read; a larger one fails to open ("File too large").
inline constexpr std::size_t MaxSequenceFileBytes = 1024 * 1024;

class EFOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A file larger than the reader takes: "Cannot open file "%s". File too large".
class EFileTooLarge : public EFOpenError
{
public:
    using EFOpenError::EFOpenError;
};

class EFCreateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The whole text of the file, every lone CR or lone LF turned into CR LF. Throws EFOpenError
// "Cannot open file "%s". %s" with the full path and the system's text for the reason; what is
// not a regular file is refused without waiting ("Not a regular file"), a file of more than
// maxBytes with EFileTooLarge.
// The working sequence file is read as platform::ReadWorkingFile reads it: never one that another
// user left in a folder shared with them.
enum class SequenceSource { Chosen, Working };
std::string LoadSequenceFile(const std::string &path, std::size_t maxBytes = MaxSequenceFileBytes,
                             SequenceSource source = SequenceSource::Chosen);

// Writes the text byte for byte (platform::WriteFileSafely). Throws EFCreateError
// "Cannot create file "%s". %s"; the previous file is then left as it was.
void SaveSequenceFile(const std::string &path, const std::string &text);

} // namespace motion
