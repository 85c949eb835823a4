// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fuzz {

// Gives the fuzz targets their failure report, their input splitting and their scratch files. A
// file operation that fails ends in fail() like a broken property, so callers get no error to
// handle. Scratch paths share one folder per process, made by the first scratchPath() call.
void fail(std::string_view what, std::string_view detail)
{
    std::fprintf(stderr, "\nBroken property: %.*s\n", int(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "%.*s\n", int(detail.size()), detail.data());
    std::abort();
}

std::string escaped(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so "\x0A" in a message can only mean a line feed byte.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        }
    }
    return out;
}

std::string_view Fields::next()
{
    // "a\0b" gives "a", then "b", then empty fields from there on.
    const auto end = m_rest.find('\0');
    const std::string_view field = m_rest.substr(0, end);
    m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
    return field;
}

namespace {

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "moradel-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so pattern has to be a modifiable string.
        if (!::mkdtemp(pattern.data()))
            fail("a private temporary folder can be made", pattern);
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

std::string scratchPath(const std::string &name)
{
    static const ScratchFolder folder;
    return folder.path() + "/" + name;
}

void writeBytes(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the test below.
    out.close();
    if (!out)
        fail("a scratch file can be written", path);
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("a scratch file can be read", path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace fuzz
