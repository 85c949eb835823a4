// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/FakeControls.h"

#include "tests/sim/SimLoop.h"

namespace sim {

FakeTimer::FakeTimer(SimLoop &loop, std::uint32_t interval, bool enabled)
    : m_loop(loop)
    , m_interval(interval)
    , m_enabled(enabled)
    , m_dueNs(loop.nowNs() + interval * SimLoop::MillisecondNs)
{
    m_loop.addTimer(this);
}

FakeTimer::~FakeTimer()
{
    m_loop.removeTimer(this);
}

void FakeTimer::setInterval(std::uint32_t milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    m_dueNs = m_loop.nowNs() + milliseconds * SimLoop::MillisecondNs;
}

void FakeTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        m_dueNs = m_loop.nowNs() + m_interval * SimLoop::MillisecondNs;
}

void FakeTimer::takeTick()
{
    ++ticks;
    m_dueNs += m_interval * SimLoop::MillisecondNs;
    if (m_dueNs <= m_loop.nowNs())
        m_dueNs = m_loop.nowNs() + m_interval * SimLoop::MillisecondNs;
}

FakeMemo::FakeMemo(const std::string &text)
{
    setText(text);
}

void FakeMemo::setText(const std::string &text)
{
    m_text.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            m_text += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            m_text += text[i];
        }
    }
}

std::size_t FakeMemo::wrapPoint(std::size_t start, std::size_t end) const
{
    if (wrapWidth == 0 || end - start <= wrapWidth)
        return end;
    // A blank just after the characters that fit still lets them fit.
    std::size_t blank = std::string::npos;
    // Starts one past the characters that fit, which is in range because the line is longer than
    // the width. With width 5, "hello world" finds the blank at 5 and cuts at 6. The blank at
    // `start` itself is not tried, and the cut always lies beyond `start`, so spans() makes
    // progress.
    for (std::size_t i = start + wrapWidth; i > start; --i) {
        if (m_text[i] == ' ') {
            blank = i;
            break;
        }
    }
    if (blank == std::string::npos)
        return start + wrapWidth;
    std::size_t cut = blank + 1;
    while (cut < end && m_text[cut] == ' ')
        ++cut;
    return cut;
}

std::vector<FakeMemo::Span> FakeMemo::spans() const
{
    std::vector<Span> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineBreak = m_text.find("\r\n", start);
        const std::size_t end = lineBreak == std::string::npos ? m_text.size() : lineBreak;
        for (std::size_t cut = wrapPoint(start, end); cut < end; cut = wrapPoint(start, end)) {
            out.push_back({start, cut - start, cut});
            start = cut;
        }
        if (lineBreak == std::string::npos) {
            out.push_back({start, end - start, end});
            return out;
        }
        // `next` skips the break, so deleteLine removes it with the line; for a wrapped piece,
        // `next` is the cut and only that piece goes.
        out.push_back({start, end - start, lineBreak + 2});
        start = lineBreak + 2;
    }
}

int FakeMemo::lineCount() const
{
    const std::vector<Span> all = spans();
    // spans() returns at least one span, so back() is valid. The empty span after a final break is
    // not counted: "\r\n" has one line, an empty text none.
    return int(all.size()) - (all.back().length == 0 ? 1 : 0);
}

std::string FakeMemo::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    const Span span = spans()[std::size_t(index)];
    return m_text.substr(span.start, span.length);
}

void FakeMemo::deleteLine(int index)
{
    if (index < 0 || index >= lineCount())
        return;
    const Span span = spans()[std::size_t(index)];
    m_text.erase(span.start, span.next - span.start);
}

std::vector<std::string> FakeMemo::lines() const
{
    std::vector<std::string> out;
    for (int i = 0; i < lineCount(); ++i)
        out.push_back(line(i));
    return out;
}

std::optional<std::string> FakeFileDialog::execute()
{
    // Recorded before an answer replaces the name; a cancel leaves the name as it was.
    startedWith.push_back(fileName);
    if (answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.erase(answers.begin());
    if (answer)
        fileName = *answer;
    return answer;
}

} // namespace sim
