// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file reader and writer. Input: section, key, value and the file's bytes,
// NUL-separated (fewer than three separators: no file). A write must keep every line other than
// the one it writes or adds byte for byte; where the names and the value survive the file's
// syntax, reading gives the value back, and every other key keeps its value.
#include "fuzz/FuzzSupport.h"
#include "platform/FileIO.h"
#include "settings/ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string Missing = "<missing>";

struct Line
{
    std::string_view content;
    std::string_view end; // "\r\n", "\r", "\n", or "" for a last line without a break

    bool operator==(const Line &) const = default;
};

std::vector<Line> lines(std::string_view bytes)
{
    std::vector<Line> out;
    while (!bytes.empty()) {
        const auto at = std::min(bytes.find_first_of("\r\n"), bytes.size());
        std::size_t width = 0;
        if (at < bytes.size())
            width = bytes.substr(at, 2) == "\r\n" ? 2 : 1;
        out.push_back({bytes.substr(0, at), bytes.substr(at, width)});
        bytes.remove_prefix(at + width);
    }
    return out;
}

std::string show(const std::vector<Line> &list, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += "  " + fuzz::escaped(std::string(list[i].content) + std::string(list[i].end)) + "\n";
    return out;
}

// The file after a write is the file before it with at most one line replaced by, or with, the
// written lines (a key, or a section header and a key), each ended by CR LF. A last line without
// a break may get one, when something follows it now.
template<typename Detail>
void checkForeignLinesKept(std::string_view before, std::string_view after, Detail writeDetail)
{
    const auto old = lines(before);
    const auto now = lines(after);
    const auto kept = [&](std::size_t i, std::size_t j) {
        return old[i] == now[j] || (i + 1 == old.size() && old[i].end.empty() &&
                                    old[i].content == now[j].content && now[j].end == "\r\n");
    };
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && kept(prefix, prefix))
        ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < old.size() && prefix + suffix < now.size() &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const std::size_t removed = old.size() - prefix - suffix;
    const std::size_t added = now.size() - prefix - suffix;
    const auto detail = [&] {
        return writeDetail() + "\nlines before the write, from the first changed one:\n" +
               show(old, prefix, old.size()) + "after:\n" + show(now, prefix, now.size());
    };
    fuzz::check(removed <= 1, "a write changes at most one line of the file", detail);
    fuzz::check(added <= 2, "a write writes at most two lines", detail);
    for (std::size_t i = prefix; i < prefix + added; ++i)
        fuzz::check(now[i].end == "\r\n", "written lines end with CR LF", detail);
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Name
{
    std::string section;
    std::string key;
};

// The section and key names that the lines of a file seem to hold, plain ASCII ones only, for
// the reads that a write must not change. A rough look is enough: a name that is no name of the
// file reads the default both times.
std::vector<Name> namesIn(std::string_view bytes)
{
    std::vector<Name> names;
    std::string_view section;
    for (const Line &line : lines(bytes)) {
        const std::string_view content = trimBlanks(line.content);
        const auto close = content.find(']');
        if (!content.empty() && content.front() == '[' && close != std::string_view::npos) {
            section = trimBlanks(content.substr(1, close - 1));
            continue;
        }
        const auto equals = content.find('=');
        const std::string_view key = trimBlanks(content.substr(0, equals));
        if (equals != std::string_view::npos && isAscii(section) && isAscii(key))
            names.push_back({std::string(section), std::string(key)});
        if (names.size() == 32)
            break;
    }
    return names;
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool sameAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// A section, key and value that the written lines hold as they are: no line break or other
// control character, a section name without "]", a key name without "=" that does not look like
// a comment or a section, a value without blanks or quotes around it that reading would drop.
bool survivesSyntax(std::string_view section, std::string_view key, std::string_view value)
{
    if (hasControl(section) || hasControl(key) || hasControl(value))
        return false;
    section = trimSpaces(section);
    key = trimSpaces(key);
    if (section.empty() || key.empty() || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return false;
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        return false;
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return !quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool fileExists = std::count(data, data + size, 0) >= 3;
    fuzz::Fields fields(data, size);
    const std::string section(fields.next()), key(fields.next()), value(fields.next());
    const std::string before(fields.rest());

    static const std::string path = fuzz::scratchPath("moradel.INI");
    std::remove(path.c_str());
    if (fileExists)
        fuzz::writeBytes(path, before);

    settings::ProfileFile file(path);
    file.readString(section, key, Missing);
    const auto names = namesIn(before);
    std::vector<std::string> valuesBefore;
    for (const Name &name : names)
        valuesBefore.push_back(file.readString(name.section, name.key, Missing));

    const auto detail = [&] {
        return "write [" + fuzz::escaped(section) + "] " + fuzz::escaped(key) + "=" +
               fuzz::escaped(value) + (fileExists ? " to the file:\n" : " to no file") +
               fuzz::escaped(before);
    };
    file.writeString(section, key, value);
    const std::string after = fuzz::readBytes(path);
    // A line break in a name or in the value makes lines that no profile file holds: of such a
    // write only that it does not crash is asked.
    const auto breaks = [](const std::string &text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    if (breaks(section) || breaks(key) || breaks(value))
        return 0;
    checkForeignLinesKept(before, after, detail);

    if (!survivesSyntax(section, key, value))
        return 0;
    const std::string expected = platform::Windows1252ToUtf8(platform::Utf8ToWindows1252(value));
    const std::string read = file.readString(section, key, Missing);
    fuzz::check(read == expected, "reading gives the value written",
                [&] { return detail() + "\nread: " + fuzz::escaped(read); });

    const std::string sectionOnDisk = platform::Utf8ToWindows1252(section);
    const std::string keyOnDisk = platform::Utf8ToWindows1252(key);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name &name = names[i];
        if (sameAscii(trimSpaces(sectionOnDisk), name.section) &&
            sameAscii(trimSpaces(keyOnDisk), name.key))
            continue;
        fuzz::check(file.readString(name.section, name.key, Missing) == valuesBefore[i],
                    "a write leaves every other key's value alone", [&] {
                        return detail() + "\nother: [" + fuzz::escaped(name.section) + "] " +
                               fuzz::escaped(name.key);
                    });
    }

    file.writeString(section, key, value);
    fuzz::check(fuzz::readBytes(path) == after, "writing the same value again changes nothing",
                detail);
    return 0;
}
