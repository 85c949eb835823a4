#include "tests/sim/FakeControls.h"

#include "tests/sim/SimLoop.h"

namespace sim {

FakeTimer::FakeTimer(SimLoop &loop, std::uint32_t interval, bool enabled)
    : m_loop(loop)
    , m_interval(interval)
    , m_enabled(enabled)
    , m_due(loop.now() + interval)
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
    m_due = m_loop.now() + milliseconds;
}

void FakeTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        m_due = m_loop.now() + m_interval;
}

void FakeTimer::takeTick()
{
    ++ticks;
    m_due += m_interval;
    if (m_due <= m_loop.now())
        m_due = m_loop.now() + m_interval;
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

std::vector<std::size_t> FakeMemo::lineStarts() const
{
    std::vector<std::size_t> starts;
    if (m_text.empty())
        return {0};
    std::size_t start = 0;
    for (;;) {
        starts.push_back(start);
        const auto lineBreak = m_text.find("\r\n", start);
        if (lineBreak == std::string::npos)
            break;
        start = lineBreak + 2;
        if (start == m_text.size())
            break; // a final line break opens no line
    }
    starts.push_back(m_text.size());
    return starts;
}

int FakeMemo::lineCount() const
{
    return int(lineStarts().size()) - 1;
}

std::string FakeMemo::line(int index) const
{
    const auto starts = lineStarts();
    if (index < 0 || std::size_t(index) + 1 >= starts.size())
        return {};
    const std::size_t begin = starts[std::size_t(index)];
    const auto lineBreak = m_text.find("\r\n", begin);
    const std::size_t end = lineBreak == std::string::npos ? m_text.size() : lineBreak;
    return m_text.substr(begin, end - begin);
}

void FakeMemo::deleteLine(int index)
{
    const auto starts = lineStarts();
    if (index < 0 || std::size_t(index) + 1 >= starts.size())
        return;
    const std::size_t begin = starts[std::size_t(index)];
    m_text.erase(begin, starts[std::size_t(index) + 1] - begin);
}

std::vector<std::string> FakeMemo::lines() const
{
    std::vector<std::string> out;
    for (int i = 0; i < lineCount(); ++i)
        out.push_back(line(i));
    return out;
}

} // namespace sim
