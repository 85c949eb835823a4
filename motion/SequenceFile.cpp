// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/SequenceFile.h"

#include "platform/FileIO.h"

#include <cerrno>

namespace motion {

// Loads and saves sequence files, turning a platform error number into an exception that names the
// full path. Loading rewrites line ends on the raw bytes and converts the encoding last; saving
// only converts.
std::string LoadSequenceFile(const std::string &path, std::size_t maxBytes, SequenceSource source)
{
    std::string bytes;
    const int error = source == SequenceSource::Working
                          ? platform::ReadWorkingFile(path, maxBytes, bytes)
                          : platform::ReadWholeFile(path, maxBytes, bytes);
    if (error) {
        const std::string message = "Cannot open file \"" + platform::FullPath(path) + "\". " +
                                    platform::FileErrorText(error);
        if (error == EFBIG)
            throw EFileTooLarge(message);
        throw EFOpenError(message);
    }

    std::string text;
    // Room for one added byte in sixteen: 1600 bytes reserve 1700, enough for 100 lone breaks
    // before the string has to grow.
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            text += "\r\n";
            // Skips the LF of a pair, which would otherwise become a second line break.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return platform::Windows1252ToUtf8(text);
}

void SaveSequenceFile(const std::string &path, const std::string &text)
{
    if (const int error = platform::WriteFileSafely(path, platform::Utf8ToWindows1252(text)))
        throw EFCreateError("Cannot create file \"" + platform::FullPath(path) + "\". " +
                            platform::FileErrorText(error));
}

} // namespace motion
