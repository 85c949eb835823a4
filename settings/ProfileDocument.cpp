// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProfileDocument.h"

#include "platform/FileIO.h"

#include <utility>

namespace settings {

namespace {

// Reads and edits the raw bytes of an INI file without building a model of it. Each call splits
// m_bytes into line offsets, classifies lines with parse, and works on the offsets. readString and
// writeString both go through locate, so they settle on a key by the same rules, while section and
// brokenHeaders scan the lines themselves. Section and key names from callers become Windows-1252
// before they are compared. Spans and parsed views describe the bytes as they were when split, so
// a change to m_bytes makes them stale, and writeString changes the bytes only after its last
// lookup.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Offsets rather than views, so that a line can be replaced together with its break. For
// "ab\r\ncd" the first line is 0, 2, 4; the last has next equal to end, as no break follows.
struct Span
{
    std::size_t begin = 0; // first byte
    std::size_t end = 0;   // end of the content, before the line break
    std::size_t next = 0;  // first byte of the next line
};

// CR, LF and CR LF each end one line, and a final break adds no empty line after it. The offsets
// count from the start of bytes even when begin skips a mark.
std::vector<Span> splitLines(std::string_view bytes, std::size_t begin = 0)
{
    std::vector<Span> lines;
    while (begin < bytes.size()) {
        std::size_t end = begin;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        std::size_t next = end;
        // Taking CR first and then LF makes CR LF a single break; otherwise every Windows line
        // would be followed by an empty one and line numbers would double.
        if (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n')
            ++next;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Leaves tabs alone, unlike trimBlanks, and returns a copy because callers pass a conversion
// result that does not outlive the statement.
std::string trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// Case folding of the letters of Windows-1252.
unsigned char fold(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign, which sits among the capitals but has no small form. À,
    // 0xC0, becomes 0xE0.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<unsigned char>(byte + 32);
    switch (byte) {
    case 0x8A: // Š š
    case 0x8C: // Œ œ
    case 0x8E: // Ž ž
        return static_cast<unsigned char>(byte + 0x10);
    case 0x9F: // Ÿ ÿ
        return 0xFF;
    default:
        return byte;
    }
}

// Windows-1252 has one byte per character, so names of different length cannot match and the loop
// may index both.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Other takes in blank lines, comments and lines without "=", which locate and section pass over.
enum class Kind { Other, Section, Key };

struct Parsed
{
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

// Returns views into the line given, so they last no longer than its bytes. Text after the "]" of
// a header is ignored. The first "=" splits a key line: "a = b=c" gives the name "a" and the value
// "b=c". A ";" further along the line stays part of the value.
Parsed parse(std::string_view line)
{
    const std::string_view content = trimBlanks(line);
    if (content.empty() || content.front() == ';')
        return {};
    if (content.front() == '[') {
        const auto close = content.find(']');
        if (close != std::string_view::npos)
            return {Kind::Section, trimBlanks(content.substr(1, close - 1)), {}};
    }
    const auto equals = content.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {Kind::Key, trimBlanks(content.substr(0, equals)),
            trimBlanks(content.substr(equals + 1))};
}

// Takes off one matching pair only. The length test keeps a lone quote from counting as both ends,
// and blanks inside the quotes survive because parse trimmed before this.
std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string_view content(std::string_view bytes, const Span &line)
{
    return bytes.substr(line.begin, line.end - line.begin);
}

// Where a section and a key stand in the file.
struct Location
{
    std::optional<std::size_t> section; // the section's header line
    std::optional<std::size_t> key;     // the key's line
    std::size_t lastKeyOrHeader = 0;    // where a new key of the section goes after
};

// lastKeyOrHeader moves on at key lines but not at blanks or comments, so a new key lands right
// after the last one, ahead of any blank lines before the next header.
Location locate(std::string_view bytes, const std::vector<Span> &lines, std::string_view section,
                std::string_view key)
{
    Location where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed line = parse(content(bytes, lines[i]));
        if (line.kind == Kind::Section) {
            // The header after the wanted section ends the search, so a later section of the same
            // name is never looked at.
            if (where.section)
                break;
            if (sameName(line.name, section)) {
                where.section = i;
                where.lastKeyOrHeader = i;
            }
        } else if (line.kind == Kind::Key && where.section) {
            where.lastKeyOrHeader = i;
            if (!where.key && sameName(line.name, key))
                where.key = i;
        }
    }
    return where;
}

std::string_view withoutMark(std::string_view bytes, bool afterByteOrderMark)
{
    if (afterByteOrderMark && bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        bytes.remove_prefix(ByteOrderMark.size());
    return bytes;
}

} // namespace

ProfileDocument::ProfileDocument(std::string bytes)
    : m_bytes(std::move(bytes))
{}

// A key that is present with an empty value gives the empty text; the default serves only when the
// section or the key is missing.
std::string ProfileDocument::readString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const
{
    const std::string sectionName = trimSpaces(platform::Utf8ToWindows1252(section));
    const std::string keyName = trimSpaces(platform::Utf8ToWindows1252(key));
    const auto lines = splitLines(m_bytes);
    const Location where = locate(m_bytes, lines, sectionName, keyName);
    if (where.key)
        return platform::Windows1252ToUtf8(
            unquoted(parse(content(m_bytes, lines[*where.key])).value));
    std::string fallback(defaultValue);
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.pop_back();
    return fallback;
}

void ProfileDocument::writeString(std::string_view section, std::string_view key,
                                  std::string_view value, bool afterByteOrderMark)
{
    const std::string sectionName = trimSpaces(platform::Utf8ToWindows1252(section));
    const std::string keyName = trimSpaces(platform::Utf8ToWindows1252(key));
    const std::string valueBytes = platform::Utf8ToWindows1252(value);
    // The difference in size is the length of the skipped mark, 3 or 0, so the spans index m_bytes
    // itself and the mark stays in place.
    const auto lines =
        splitLines(m_bytes, m_bytes.size() - withoutMark(m_bytes, afterByteOrderMark).size());
    const Location where = locate(m_bytes, lines, sectionName, keyName);

    if (where.key) {
        const Span &line = lines[*where.key];
        // The file's own spelling of the key is kept, while blanks and the old break are not: "
        // Step = d2\n" set to d3 becomes "Step=d3\r\n".
        const std::string fileKey(parse(content(m_bytes, line)).name);
        m_bytes.replace(line.begin, line.next - line.begin, fileKey + "=" + valueBytes + "\r\n");
    } else if (where.section) {
        const Span &after = lines[where.lastKeyOrHeader];
        // The leading CR LF closes a last line that has no break; without it the new key would run
        // on from that line.
        std::string insert = "\r\n" + keyName + "=" + valueBytes + "\r\n";
        if (after.next > after.end)
            insert.erase(0, 2); // the line has its break already
        m_bytes.insert(after.next, insert);
    } else {
        if (!m_bytes.empty() && m_bytes.back() != '\r' && m_bytes.back() != '\n')
            m_bytes += "\r\n";
        m_bytes += "[" + sectionName + "]\r\n" + keyName + "=" + valueBytes + "\r\n";
    }
}

// Nothing means no such section, while an empty list means a section without keys. Repeated keys
// are all kept, so the caller can report them.
std::optional<std::vector<ProfileDocument::Entry>>
ProfileDocument::section(std::string_view name, bool afterByteOrderMark) const
{
    const std::string_view bytes = withoutMark(m_bytes, afterByteOrderMark);
    const std::string sectionName = trimSpaces(platform::Utf8ToWindows1252(name));
    std::optional<std::vector<Entry>> entries;
    const auto lines = splitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed line = parse(content(bytes, lines[i]));
        if (line.kind == Kind::Section) {
            if (entries)
                break;
            if (sameName(line.name, sectionName))
                entries.emplace();
        } else if (line.kind == Kind::Key && entries) {
            entries->push_back({std::string(line.name), std::string(unquoted(line.value)), i + 1});
        }
    }
    return entries;
}

// Numbers lines as section() does for the same flag, so the problems of both can be reported side
// by side.
std::vector<ProfileDocument::Line> ProfileDocument::brokenHeaders(bool afterByteOrderMark) const
{
    const std::string_view bytes = withoutMark(m_bytes, afterByteOrderMark);
    std::vector<Line> broken;
    const auto lines = splitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = trimBlanks(content(bytes, lines[i]));
        if (!text.empty() && text.front() == '[' && text.find(']') == std::string_view::npos)
            broken.push_back({i + 1, std::string(text)});
    }
    return broken;
}

} // namespace settings
