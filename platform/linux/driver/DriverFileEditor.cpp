// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DriverFileEditor.h"

#include "platform/AsciiText.h"

#include <utility>

namespace backends {

namespace {

// Finds and edits `key = value` lines inside the raw text instead of rebuilding it from parsed
// settings, so bytes outside an edit survive. The lookups and set all rest on find, which scans
// the text afresh on each call and returns byte offsets into m_text. Those offsets hold only until
// the text changes, so set makes a single edit per lookup. parse hands the current text to the
// driver's own parser, which judges whether the values make sense; nothing here does.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

DriverFileEditor::DriverFileEditor(std::string text)
    : m_text(std::move(text))
{}

DriverFileEditor::Found DriverFileEditor::find(std::string_view key) const
{
    const std::string_view text = m_text;
    // A UTF-8 byte order mark is stepped over, so it neither becomes part of the first key nor
    // goes away when the first line is erased.
    std::size_t begin = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t number = 0;
    while (begin < text.size()) {
        ++number;
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // CR LF counts as one break, and a lone CR or LF as one too, so the line numbers hold for
        // all three styles.
        std::size_t next = end;
        if (next < text.size() && text[next] == '\r')
            ++next;
        if (next < text.size() && text[next] == '\n' && (next == end || text[next - 1] == '\r'))
            ++next;
        // The driver's reader: "#" ends the content, "=" parts the name from the value.
        std::size_t content = begin;
        while (content < end && text[content] != '#')
            ++content;
        const std::string_view line = text.substr(begin, content - begin);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            std::size_t nameBegin = 0;
            std::size_t nameEnd = equals;
            while (nameBegin < nameEnd && isBlank(line[nameBegin]))
                ++nameBegin;
            while (nameEnd > nameBegin && isBlank(line[nameEnd - 1]))
                --nameEnd;
            if (platform::EqualsIgnoringAsciiCase(line.substr(nameBegin, nameEnd - nameBegin),
                                                  key)) {
                std::size_t valueBegin = equals + 1;
                std::size_t valueEnd = line.size();
                while (valueBegin < valueEnd && isBlank(line[valueBegin]))
                    ++valueBegin;
                while (valueEnd > valueBegin && isBlank(line[valueEnd - 1]))
                    --valueEnd;
                // The value's offsets were relative to the line, so begin is added to make them
                // positions in the whole text. For "base = 378 # x" at offset 0 the value spans 7
                // to 10.
                return {number, begin, next, begin + valueBegin, begin + valueEnd};
            }
        }
        begin = next;
    }
    return {};
}

std::optional<std::string> DriverFileEditor::value(std::string_view key) const
{
    const Found found = find(key);
    // A line such as "device =" gives an empty string, not nothing: the key is there, its value is
    // blank.
    if (found.number == 0)
        return std::nullopt;
    return m_text.substr(found.valueBegin, found.valueEnd - found.valueBegin);
}

std::size_t DriverFileEditor::line(std::string_view key) const
{
    return find(key).number;
}

std::string DriverFileEditor::lineBreak() const
{
    // The first break decides for the whole text; a text without one gets LF.
    const std::size_t at = m_text.find_first_of("\r\n");
    if (at == std::string::npos)
        return "\n";
    if (m_text[at] == '\r')
        return at + 1 < m_text.size() && m_text[at + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

void DriverFileEditor::set(std::string_view key, std::string_view value)
{
    const Found found = find(key);
    if (found.number != 0) {
        if (value.empty()) {
            // The range runs to next, so the line's comment and its break go too and no empty line
            // stays behind.
            m_text.erase(found.begin, found.next - found.begin);
            return;
        }
        if (std::string_view(m_text).substr(found.valueBegin, found.valueEnd - found.valueBegin) ==
            value)
            return;
        std::string replacement(value);
        // A value put where there was none: one blank after "=", as the shipped file writes it.
        if (found.valueBegin == found.valueEnd && found.valueBegin > found.begin &&
            m_text[found.valueBegin - 1] == '=')
            replacement.insert(replacement.begin(), ' ');
        m_text.replace(found.valueBegin, found.valueEnd - found.valueBegin, replacement);
        return;
    }
    if (value.empty())
        return;
    const std::string brk = lineBreak();
    // Without this break the new key would run on from an unfinished last line, and be lost in its
    // comment if it has one.
    if (!m_text.empty() && m_text.back() != '\n' && m_text.back() != '\r')
        m_text += brk;
    m_text += key;
    m_text += " = ";
    m_text += value;
    m_text += brk;
}

DriverFileResult DriverFileEditor::parse(std::string_view fileName) const
{
    return parseDriverFile(m_text, fileName);
}

} // namespace backends
