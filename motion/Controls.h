// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The window's controls as the motor panel logic sees them. The Qt adapters implement them for
// the program, the fakes of tests/sim for the tests. Texts are UTF-8.
namespace motion {

// Something that runs a handler: a click, a change, a timer tick.
class Event
{
public:
    // Once: a second handler would silently take over from the first.
    void setHandler(std::function<void()> handler)
    {
        if (m_handler)
            throw std::logic_error("an event's handler is set twice");
        m_handler = std::move(handler);
    }
    // Runs the handler as a plain call: what it throws reaches the caller.
    void fire() const
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

class Control
{
public:
    virtual ~Control() = default;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class TextField : public Control
{
public:
    virtual std::string text() const = 0;
    virtual void setText(const std::string &text) = 0;
    // The typing limit in characters; 0 is none. It limits typing only, never setText.
    virtual int maxLength() const = 0;
    virtual void setMaxLength(int length) = 0;
};

class Button : public Control
{
public:
    Event clicked;
};

class CheckBox : public Control
{
public:
    virtual bool checked() const = 0;
    // A new state runs the click handler as a plain call, so that what it throws reaches the
    // code that made the change; setting the state the box already has runs nothing.
    void setChecked(bool value)
    {
        if (value == checked())
            return;
        applyChecked(value);
        clicked.fire();
    }
    Event clicked;

protected:
    // Changes the box without running its handler.
    virtual void applyChecked(bool value) = 0;
};

// A timer with the window system's rules: setting the interval of an enabled timer to a new
// value starts its countdown anew, the same value changes nothing; enabling a disabled timer
// starts its countdown, enabling an enabled one changes nothing; interval 0 never fires. Ticks
// that came due while a handler ran coalesce into one.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual std::uint32_t interval() const = 0;
    virtual void setInterval(std::uint32_t milliseconds) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    Event timeout;
};

// The memo's two backgrounds: the system's window colour, and the colour of an inactive
// caption's text while the memo is being edited.
enum class MemoBackground { Window, InactiveCaptionText };

// The most characters the memo holds, each line break counted as its two characters CR LF, as
// the file holds them: 64 KiB, some 6000 instruction lines, which the window reloads at the end of
// each repeated pass in tens of milliseconds. A text that would exceed it is not loaded ("Text
// exceeds memo capacity").
inline constexpr std::size_t MemoCapacity = 64 * 1024;

// The multi-line edit that holds the sequence, as its lines show.
class Memo : public Control
{
public:
    // The number of lines, leaving out one final empty line: an empty text has none, the text
    // of a single line break has one.
    virtual int lineCount() const = 0;
    // Line `index`; an empty memo reads as an empty line.
    virtual std::string line(int index) const = 0;
    // Deletes the line together with its line break.
    virtual void deleteLine(int index) = 0;
    // The whole text, lines separated by CR LF.
    virtual std::string text() const = 0;
    virtual void setText(const std::string &text) = 0;
    virtual bool readOnly() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual MemoBackground background() const = 0;
    virtual void setBackground(MemoBackground background) = 0;
    virtual std::size_t capacity() const { return MemoCapacity; }
};

enum class Colour { Red, Lime };

class Indicator
{
public:
    virtual ~Indicator() = default;
    virtual Colour colour() const = 0;
    virtual void setColour(Colour colour) = 0;
};

class Slider
{
public:
    virtual ~Slider() = default;
    virtual int position() const = 0;
    virtual int max() const = 0;
    Event changed;
};

// The hidden drop-down list whose item index is the width of every port write.
class WidthSelector
{
public:
    virtual ~WidthSelector() = default;
    virtual int itemIndex() const = 0;
    // Selecting from the program runs no handler.
    virtual void setItemIndex(int index) = 0;
    virtual int tag() const = 0;
    virtual void setTag(int tag) = 0;
    Event changed; // the user selected an item
};

// The standard open or save dialog for text files.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    // Shows the dialog, which starts with the name last chosen in it. The full path of the file
    // chosen, or nothing when the user cancels.
    virtual std::optional<std::string> execute() = 0;
};

// How a routine that pauses lets the window live: sleep one unit of delay (1 ms, or the rig's
// unit), then deliver every pending message, each handler running to its end (and possibly
// pausing itself).
class MessagePump
{
public:
    virtual ~MessagePump() = default;
    // The length of a unit, from the next pause on; a pump that cannot change it keeps 1 ms.
    virtual void setUnitNs(std::int64_t /*unitNs*/) {}
    // The sleeps between these two calls are the units of one pause. Pauses nest: a handler that
    // runs inside a pause can pause itself.
    virtual void pauseBegins() {}
    virtual void pauseEnds() {}
    virtual void sleepUnit() = 0;
    virtual void deliverPending() = 0;
    // For a routine that goes on without pausing: delivers the pending messages, without
    // sleeping, once this long has passed since they were last delivered, so that the window
    // repaints and its controls act.
    static constexpr int ResponsiveIntervalMs = 20;
    virtual void keepResponsive() = 0;

    // A whole pause of `count` units (count > 0), which returns early, between messages, as soon
    // as `cut` says so. By default unit by unit: sleep, then deliver.
    virtual void pause(int count, const std::function<bool()> &cut)
    {
        pauseBegins();
        struct Ends
        {
            MessagePump &pump;
            ~Ends() { pump.pauseEnds(); }
        } ends{*this};
        for (int i = 0; i < count && !cut(); ++i) {
            sleepUnit();
            deliverPending();
        }
    }

    // A sleep of `ns` nanoseconds, a ramp's step, on the grid of the units where the pump keeps
    // one. By default the nearest whole number of units of 1 ms, at least one.
    virtual void sleepNs(std::int64_t ns)
    {
        for (std::int64_t i = 0; i < std::max<std::int64_t>(1, (ns + 500'000) / 1'000'000); ++i)
            sleepUnit();
    }
    // A pause of one such sleep, then the pending messages, unless `cut` says so first.
    virtual void pauseNs(std::int64_t ns, const std::function<bool()> &cut)
    {
        pauseBegins();
        struct Ends
        {
            MessagePump &pump;
            ~Ends() { pump.pauseEnds(); }
        } ends{*this};
        if (!cut()) {
            sleepNs(ns);
            deliverPending();
        }
    }

    // A close of the main window is waiting for the running handlers to return.
    bool closePending() const { return m_closePending; }
    void setClosePending(bool pending) { m_closePending = pending; }

private:
    bool m_closePending = false;
};

// A close of the main window while handlers run is recorded and takes effect when the outermost
// has returned. The window's error report and the simulated loop count the handlers here.
class Closing
{
public:
    explicit Closing(MessagePump &pump)
        : m_pump(pump)
    {}
    void handlerBegins() { ++m_depth; }
    // True when the outermost handler has returned with a close recorded: the window closes now.
    bool handlerEnds()
    {
        if (m_depth > 0)
            --m_depth;
        if (m_depth > 0 || !m_pump.closePending())
            return false;
        m_pump.setClosePending(false);
        return true;
    }
    // A close arrives: true when the window closes now, false when it is recorded.
    bool requested()
    {
        if (m_depth == 0)
            return true;
        m_pump.setClosePending(true);
        return false;
    }
    int depth() const { return m_depth; }

private:
    MessagePump &m_pump;
    int m_depth = 0;
};

} // namespace motion
