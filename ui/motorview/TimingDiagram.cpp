// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/TimingDiagram.h"

#include "ui/Fonts.h"
#include "ui/motorview/Bands.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>

TimingDiagram::TimingDiagram(QWidget *parent)
    : QWidget(parent)
    , m_looks(motorview::lineLooks({}))
{
    setMinimumSize(200, 8 * RowHeight + 20);
    // Opaque, so that Qt scrolls it by copying what is on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TimingDiagram::columns() const
{
    return std::max(2, width() - LabelWidth - 4);
}

std::int64_t TimingDiagram::columnOf(std::uint64_t time) const
{
    return std::int64_t(time * std::uint64_t(columns() - 1) / SpanMicroseconds);
}

std::uint64_t TimingDiagram::columnStart(std::int64_t column) const
{
    const auto per = std::uint64_t(columns() - 1);
    return column <= 0 ? 0 : (std::uint64_t(column) * SpanMicroseconds + per - 1) / per;
}

int TimingDiagram::xOf(std::int64_t column) const
{
    return int(LabelWidth + columns() - 1 - (columnOf(m_now) - column));
}

QRect TimingDiagram::tracesRect() const
{
    return {LabelWidth, 0, columns(), Top + 8 * RowHeight};
}

std::vector<int> TimingDiagram::markXs() const
{
    std::vector<int> xs;
    for (int second = 0; second <= int(SpanMicroseconds / 1'000'000); ++second)
        xs.push_back(LabelWidth + columns() - 1 -
                     int(double(second) * 1e6 / double(SpanMicroseconds) * (columns() - 1)));
    return xs;
}

std::vector<TimingDiagram::AxisLabel> TimingDiagram::axisLabels() const
{
    const int top = Top + 8 * RowHeight + 3;
    const std::vector<int> marks = markXs();
    std::vector<AxisLabel> labels;
    for (std::size_t second = 0; second < marks.size(); ++second) {
        const int x = marks[second];
        // Now's mark is the right edge: its label ends there rather than being cut in half.
        if (second == 0)
            labels.push_back(
                {QRect(x - 39, top, 40, 14), Qt::AlignRight | Qt::AlignVCenter, tr("ora")});
        else
            labels.push_back(
                {QRect(x - 20, top, 40, 14), Qt::AlignCenter, QStringLiteral("-%1 s").arg(second)});
    }
    return labels;
}

void TimingDiagram::setLineLooks(const motorview::LineLooks &looks)
{
    if (looks == m_looks)
        return;
    m_looks = looks;
    m_background = QPixmap();
    update();
}

void TimingDiagram::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shown = false;
}

bool TimingDiagram::setWrites(const platform::PortView *port, std::uint64_t now,
                              std::uint8_t current)
{
    const std::uintptr_t id = port ? port->writesId() : 0;
    const std::uint64_t count = id ? port->writeCount() : 0;
    const std::uint64_t lastWrite =
        id && count > port->firstWrite() ? port->write(count - 1).microseconds : 0;
    // Once the span holds no change and has been drawn so, every frame would look the same.
    const bool still = now >= lastWrite + SpanMicroseconds;
    const bool same = id == m_writesId && count == m_count && current == m_current;
    if (same && still && m_drawnStill)
        return false;

    // New writes, or writes that started again, or a size not drawn yet: everything anew.
    const bool continues = m_shown && id == m_writesId && count >= m_count && now >= m_now &&
                           (id != 0 || current == m_current);
    const std::int64_t before = columnOf(m_now);
    const std::int64_t after = columnOf(now);
    // The column of the last frame's now was drawn part way; the new writes may lie in it or after.
    std::int64_t dirtyFrom = before;
    if (id && count > m_count)
        dirtyFrom = std::min(
            dirtyFrom, columnOf(port->write(std::max(m_count, port->firstWrite())).microseconds));
    const std::uint64_t seen = m_count;
    m_port = id ? port : nullptr;
    m_writesId = id;
    m_count = count;
    m_now = now;
    m_current = current;
    m_drawnStill = still;
    if (continues)
        noteChanges(seen);
    else
        startChanges();

    const QRect traces = tracesRect();
    const std::int64_t shift = after - before;
    if (!continues || shift >= traces.width()) {
        m_shown = true;
        update();
        return true;
    }
    if (shift > 0) {
        // A line that has not changed since before the oldest column shown looks the same after
        // a scroll: only the rows from the first line that changed to the last are copied.
        const std::uint64_t oldest = columnStart(before - (traces.width() - 1));
        int first = 8;
        int last = -1;
        for (int line = 0; line < 8; ++line) {
            if (before < traces.width() - 1 || m_lineChanged[std::size_t(line)] >= oldest) {
                first = std::min(first, line);
                last = line;
            }
        }
        if (first <= last)
            scroll(-int(shift), 0,
                   QRect(traces.left(), Top + first * RowHeight, traces.width(),
                         (last - first + 1) * RowHeight));
    }
    if (shift > 0 || !same) {
        const int from = std::max(traces.left(), xOf(dirtyFrom));
        update(QRect(from, traces.top(), traces.right() - from + 1, traces.height()));
    }
    return true;
}

void TimingDiagram::startChanges()
{
    // Every line may have changed just now.
    m_lineChanged.fill(m_now);
    m_lineValue = m_current;
    if (m_port && m_count > m_port->firstWrite())
        m_lineValue = m_port->write(m_count - 1).data;
}

void TimingDiagram::noteChanges(std::uint64_t from)
{
    if (!m_port)
        return; // the value did not change, or nothing continues
    std::uint8_t value = m_lineValue;
    std::uint64_t number = std::max(from, m_port->firstWrite());
    if (number > from) {
        // The writes that the port no longer holds may have changed any line.
        m_lineChanged.fill(number < m_count ? m_port->write(number).microseconds : m_now);
        value = m_port->dataBefore();
    }
    for (; number < m_count; ++number) {
        const platform::PortView::Write entry = m_port->write(number);
        const auto changed = unsigned(entry.data ^ value);
        for (int line = 0; line < 8; ++line)
            if ((changed >> line) & 1)
                m_lineChanged[std::size_t(line)] = entry.microseconds;
        value = entry.data;
    }
    m_lineValue = value;
}

void TimingDiagram::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QPixmap &back = background();
    const QRect traces = tracesRect();
    const std::int64_t nowColumn = columnOf(m_now);
    const auto columnAt = [&](int x) { return nowColumn - (traces.right() - x); };
    const QRect bounds = event->region().boundingRect() & traces;
    if (!bounds.isEmpty())
        findLevels(columnAt(bounds.left()), columnAt(bounds.right()));
    for (const QRect &rect : event->region()) {
        p.setClipRect(rect);
        motorview::drawInBands(p, back, rect);
        const int x0 = std::max(rect.left(), traces.left());
        const int x1 = std::min(rect.right(), traces.right());
        if (x0 <= x1 && !bounds.isEmpty())
            drawTraces(p, columnAt(x0), columnAt(x1));
    }
}

void TimingDiagram::findLevels(std::int64_t from, std::int64_t to)
{
    // Nothing before the clock's start.
    from = std::max<std::int64_t>(from, 0);
    m_levelsFrom = from;
    const auto count = std::size_t(std::max<std::int64_t>(to - from + 1, 0));
    m_high.assign(count, 0);
    m_low.assign(count, 0);
    if (count == 0)
        return;
    const auto fill = [&](std::int64_t first, std::int64_t last, std::uint8_t value) {
        for (std::int64_t column = first; column <= last; ++column) {
            m_high[std::size_t(column - from)] |= value;
            m_low[std::size_t(column - from)] |= std::uint8_t(~value);
        }
    };

    std::uint8_t value = m_current;
    std::int64_t column = from;
    if (m_port && m_count > m_port->firstWrite()) {
        const std::uint64_t start = columnStart(from);
        const std::uint64_t end = columnStart(to + 1);
        // The first write at or after the range's start, by bisection: times never go back.
        std::uint64_t low = m_port->firstWrite();
        std::uint64_t high = std::max(m_count, low);
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (m_port->write(middle).microseconds < start)
                low = middle + 1;
            else
                high = middle;
        }
        value = low > m_port->firstWrite() ? m_port->write(low - 1).data : m_port->dataBefore();
        // Before the oldest write held, the writes are lost when there were any: what the lines
        // did then is not known, and stays blank.
        if (low == m_port->firstWrite() && low > 0)
            column = std::max(column, std::min(columnOf(m_port->write(low).microseconds), to + 1));
        for (std::uint64_t number = low; number < m_count; ++number) {
            const platform::PortView::Write entry = m_port->write(number);
            if (entry.microseconds >= end)
                break;
            const std::int64_t next = std::min(columnOf(entry.microseconds), to);
            fill(column, next, value);
            value = entry.data;
            column = next;
        }
    }
    fill(column, to, value);
}

void TimingDiagram::drawTraces(QPainter &p, std::int64_t from, std::int64_t to)
{
    from = std::max(from, m_levelsFrom);
    if (to < from)
        return;
    const auto first = std::size_t(from - m_levelsFrom);
    const auto last = std::min(std::size_t(to - m_levelsFrom), m_high.size() - 1);
    const int left = xOf(m_levelsFrom);
    for (int line = 0; line < 8; ++line) {
        const int y = Top + line * RowHeight;
        const QColor &colour = m_looks[std::size_t(line)].trace;
        const int highY = y + 3;
        const int lowY = y + RowHeight - 4;
        const std::uint8_t bit = std::uint8_t(1u << line);
        const auto stateOf = [&](std::size_t i) {
            return (m_high[i] & bit ? 1 : 0) | (m_low[i] & bit ? 2 : 0);
        };
        // Runs of columns in one state: low, high, or both (the line changed within a column).
        // Fills, not lines: no pen to set, and the columns of the axis' marks are a pixel wide.
        std::size_t run = first;
        while (run <= last) {
            const int state = stateOf(run);
            std::size_t end = run;
            while (end + 1 <= last && stateOf(end + 1) == state)
                ++end;
            const int x0 = left + int(run);
            const int x1 = left + int(end);
            if (state == 3)
                p.fillRect(QRect(x0, highY, x1 - x0 + 1, lowY - highY + 1), colour);
            else if (state != 0)
                p.fillRect(QRect(x0, state == 1 ? highY : lowY, x1 - x0 + 1, 1), colour);
            run = end + 1;
        }
    }
}

const QPixmap &TimingDiagram::background()
{
    if (m_background.size() == size() * devicePixelRatioF())
        return m_background;
    m_background = QPixmap(size() * devicePixelRatioF());
    m_background.setDevicePixelRatio(devicePixelRatioF());
    m_background.fill(QColor(20, 20, 24));
    QPainter p(&m_background);
    p.setFont(fonts::sans(11));
    // The time axis below the traces, a mark every second, now at the right. The marks stay out
    // of the traces: those scroll, the marks do not.
    const int axisY = Top + 8 * RowHeight;
    p.setPen(QColor(160, 160, 160));
    p.drawLine(LabelWidth, axisY, width(), axisY);
    for (const int x : markXs())
        p.drawLine(x, axisY, x, axisY + 3);
    for (const AxisLabel &label : axisLabels())
        p.drawText(label.box, label.alignment, label.text);
    for (int line = 0; line < 8; ++line) {
        const int y = Top + line * RowHeight;
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRect(2, y, LabelWidth, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   m_looks[std::size_t(line)].label);
        p.setPen(QColor(45, 45, 52));
        p.drawLine(LabelWidth, y + RowHeight - 1, width(), y + RowHeight - 1);
    }
    return m_background;
}
