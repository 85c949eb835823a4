#include "motion/SequenceFile.h"

#include "motion/FileIO.h"

#include <cstring>

namespace motion {

std::string LoadSequenceFile(const std::string &path)
{
    std::string bytes;
    if (const int error = ReadWholeFile(path, bytes))
        throw EFOpenError("Cannot open file \"" + FullPath(path) + "\". " + std::strerror(error));

    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return Latin1ToUtf8(text);
}

void SaveSequenceFile(const std::string &path, const std::string &text)
{
    if (const int error = ReplaceFileAtomically(path, Utf8ToLatin1(text)))
        throw EFCreateError("Cannot create file \"" + FullPath(path) + "\". " +
                            std::strerror(error));
}

} // namespace motion
