#pragma once

#include <string>
#include <string_view>

// What the text files of the panel (the settings file, the sequence files) share: single-byte
// Latin-1 on disk, UTF-8 in memory, and a file replaced as a whole or not at all.
namespace platform {

std::string Latin1ToUtf8(std::string_view latin1);
// Characters outside Latin-1, and bytes that are not valid UTF-8, become "?".
std::string Utf8ToLatin1(std::string_view utf8);

// The absolute path of `path`, resolved against the current folder, "." and ".." removed.
std::string FullPath(const std::string &path);

// The whole file into `bytes`; 0 or the errno of the failure.
int ReadWholeFile(const std::string &path, std::string &bytes);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that a failure at any
// point leaves the previous file as it was. An existing file that may not be written is not
// replaced. Returns 0 or the errno of the failure.
int ReplaceFileAtomically(const std::string &path, std::string_view bytes);

} // namespace platform
