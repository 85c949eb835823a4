// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The window's controls as plain state, for tests. Changing them from the test runs no handler,
// except setChecked of a check box (as the program would) and what the user actions of SimLoop do.
namespace sim {

class SimLoop;

class FakeButton final : public motion::Button
{
public:
    explicit FakeButton(bool enabled = true)
        : m_enabled(enabled)
    {}
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

private:
    bool m_enabled;
};

class FakeTextField final : public motion::TextField
{
public:
    explicit FakeTextField(std::string text = {}, int maxLength = 0, bool enabled = true)
        : m_text(std::move(text))
        , m_maxLength(maxLength)
        , m_enabled(enabled)
    {}
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    std::string text() const override { return m_text; }
    void setText(const std::string &text) override { m_text = text; }
    int maxLength() const override { return m_maxLength; }
    void setMaxLength(int length) override { m_maxLength = length; }

private:
    std::string m_text;
    int m_maxLength;
    bool m_enabled;
};

class FakeCheckBox final : public motion::CheckBox
{
public:
    explicit FakeCheckBox(bool checked = false, bool enabled = true)
        : m_checked(checked)
        , m_enabled(enabled)
    {}
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool checked() const override { return m_checked; }

protected:
    void applyChecked(bool value) override { m_checked = value; }

private:
    bool m_checked;
    bool m_enabled;
};

// A timer on the loop's clock. Its countdown restarts when it is enabled from disabled and when
// an enabled timer gets a new interval; after a tick the next one is due an interval after the
// last due time, or an interval after now when the loop was held for longer than that, so ticks
// missed while a handler ran coalesce into one.
class FakeTimer final : public motion::Timer
{
public:
    FakeTimer(SimLoop &loop, std::uint32_t interval = 1000, bool enabled = false);
    ~FakeTimer() override;
    FakeTimer(const FakeTimer &) = delete;
    FakeTimer &operator=(const FakeTimer &) = delete;

    std::uint32_t interval() const override { return m_interval; }
    void setInterval(std::uint32_t milliseconds) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    // When the next tick is due, in milliseconds (rounded down) and in nanoseconds; meaningful
    // only while the timer can fire.
    std::uint64_t dueAt() const { return m_dueNs / 1'000'000; }
    std::uint64_t dueAtNs() const { return m_dueNs; }
    bool canFire() const { return m_enabled && m_interval != 0; }
    // How many ticks were delivered.
    int ticks = 0;

    // For the loop: takes the tick due now and plans the next one.
    void takeTick();

private:
    SimLoop &m_loop;
    std::uint32_t m_interval;
    bool m_enabled;
    std::uint64_t m_dueNs = 0;
};

// The memo's text with CR LF between lines; a lone CR or LF set into it becomes CR LF, as in the
// window's memo. With a wrap width, a line longer than that many characters is shown as several,
// broken after the last blank that lets the words before it fit (the blanks stay at the end of
// the line), or anywhere within a longer word, as the window's memo wraps its words; every shown
// line is a line.
class FakeMemo final : public motion::Memo
{
public:
    explicit FakeMemo(const std::string &text = "\r\n");
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    int lineCount() const override;
    std::string line(int index) const override;
    void deleteLine(int index) override;
    std::string text() const override { return m_text; }
    void setText(const std::string &text) override;
    bool readOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    motion::MemoBackground background() const override { return m_background; }
    void setBackground(motion::MemoBackground background) override { m_background = background; }
    std::size_t capacity() const override { return capacityCharacters; }

    std::vector<std::string> lines() const;

    // Characters (bytes here) that a shown line holds before it wraps; 0 wraps nothing.
    std::size_t wrapWidth = 0;
    std::size_t capacityCharacters = motion::MemoCapacity;

private:
    struct Span
    {
        std::size_t start;
        std::size_t length;
        std::size_t next; // where the next shown line starts
    };
    // Every shown line, the empty one after a final line break included.
    std::vector<Span> spans() const;
    // Where a paragraph's line that starts at `start` wraps, or `end` when it does not.
    std::size_t wrapPoint(std::size_t start, std::size_t end) const;

    std::string m_text;
    bool m_enabled = true;
    bool m_readOnly = true;
    motion::MemoBackground m_background = motion::MemoBackground::Window;
};

// The open or save dialog: answers as the test scripts them, the name last chosen remembered.
class FakeFileDialog final : public motion::FileDialog
{
public:
    std::optional<std::string> execute() override;

    // What the next executions answer, first first; nothing is a cancel. Executing with no
    // answer left is a cancel too.
    std::vector<std::optional<std::string>> answers;
    // The name the dialog starts with at each execution, in order.
    std::vector<std::string> startedWith;
    std::string fileName;
};

class FakeIndicator final : public motion::Indicator
{
public:
    motion::Colour colour() const override { return m_colour; }
    void setColour(motion::Colour colour) override { m_colour = colour; }

private:
    motion::Colour m_colour = motion::Colour::Red;
};

class FakeSlider final : public motion::Slider
{
public:
    explicit FakeSlider(int max = 50, int position = 0)
        : m_max(max)
        , m_position(position)
    {}
    int position() const override { return m_position; }
    int max() const override { return m_max; }
    // Moves the slider without running its handler.
    void setPosition(int position) { m_position = position; }

private:
    int m_max;
    int m_position;
};

class FakeWidthSelector final : public motion::WidthSelector
{
public:
    int itemIndex() const override { return m_index; }
    void setItemIndex(int index) override { m_index = index; }
    int tag() const override { return m_tag; }
    void setTag(int tag) override { m_tag = tag; }
    // The items of the list, for the user's selection.
    int count() const { return 3; }

private:
    int m_index = 0;
    int m_tag = 2;
};

} // namespace sim
