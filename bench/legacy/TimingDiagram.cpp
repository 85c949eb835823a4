/*
 * Turns a history of port writes into eight traces. setWrites takes a snapshot of the time and
 * count and decides whether a repaint is worthwhile. paintEvent first reduces the writes in the
 * span to two bit masks per pixel column, using fill, then draws each line as runs of equal
 * columns over a cached background. The history is held by plain pointer and read again while
 * painting, so it must stay alive until it is replaced through setWrites.
 */
#include "bench/legacy/TimingDiagram.h"

#include "ui/Fonts.h"
#include "ui/motorview/Coils.h"

#include <QPainter>

#include <algorithm>

namespace legacy {

TimingDiagram::TimingDiagram(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(200, 8 * RowHeight + 20);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TimingDiagram::setWrites(const backends::WriteHistory *history, std::uint64_t now,
                              std::uint8_t current)
{
    const std::uint64_t count = history ? history->count() : 0;
    // at is called only when at least one write is still held; otherwise the time counts as 0.
    const std::uint64_t lastWrite =
        history && count > history->first() ? history->at(count - 1).microseconds : 0;
    // Once the span holds no change and has been drawn so, every frame would look the same.
    const bool still = now >= lastWrite + SpanMicroseconds;
    const bool same = history == m_history && count == m_count && current == m_current;
    // The first still frame must be painted, because the last change has only then left the span.
    // With a last write at 10 s, frames are still from 14 s on: one is drawn and the following
    // ones return false.
    if (same && still && m_drawnStill)
        return false;
    m_history = history;
    m_count = count;
    m_now = now;
    m_current = current;
    m_drawnStill = still;
    update();
    return true;
}

void TimingDiagram::fill(int from, int to, std::uint8_t value)
{
    for (int column = from; column <= to; ++column) {
        m_high[std::size_t(column)] |= value;
        m_low[std::size_t(column)] |= std::uint8_t(~value);
    }
}

void TimingDiagram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int columns = std::max(1, width() - LabelWidth - 4);
    m_high.assign(std::size_t(columns), 0);
    m_low.assign(std::size_t(columns), 0);

    // Guards the unsigned subtraction, which would wrap round while the clock is below the span.
    const std::uint64_t start = m_now > SpanMicroseconds ? m_now - SpanMicroseconds : 0;
    const auto columnOf = [&](std::uint64_t time) {
        // The history may have grown since setWrites; a write later than m_now is placed at the
        // right edge.
        const std::uint64_t clamped = std::clamp(time, start, m_now);
        return int(double(clamped - start) / double(SpanMicroseconds) * (columns - 1));
    };
    // Where the span's first column lies, then every write in the span.
    const int firstColumn =
        columns - 1 - int(double(m_now - start) / SpanMicroseconds * double(columns - 1));
    std::uint8_t value = m_current;
    int column = firstColumn;
    if (m_history && m_history->count() > m_history->first()) {
        // The first write held within the span, by bisection: times never go back.
        std::uint64_t low = m_history->first();
        std::uint64_t high = m_history->count();
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (m_history->at(middle).microseconds < start)
                low = middle + 1;
            else
                high = middle;
        }
        // The level on entering the span is that of the write just before it, or the history's
        // before() when no earlier write is held.
        value = low > m_history->first() ? m_history->at(low - 1).data : m_history->before();
        for (std::uint64_t number = low; number < m_history->count(); ++number) {
            const backends::WriteHistory::Entry &entry = m_history->at(number);
            const int next = firstColumn + columnOf(entry.microseconds);
            // The old value is filled up to and including the column of the change, and the new
            // one starts in that same column, so it carries both levels. Capping at the last
            // column keeps the index inside the vectors.
            fill(column, std::min(next, columns - 1), value);
            value = entry.data;
            column = std::min(next, columns - 1);
        }
    }
    // Carries the last value on to the present; with no writes held, this draws m_current over the
    // whole stretch.
    fill(column, columns - 1, value);

    const int top = 2;
    p.drawPixmap(0, 0, background(columns));
    for (int line = 0; line < 8; ++line) {
        const int y = top + line * RowHeight;
        const QColor colour =
            line < 4 ? motorview::coilColour(line).lighter(130) : QColor(90, 210, 90);
        const int highY = y + 3;
        const int lowY = y + RowHeight - 4;
        const std::uint8_t bit = std::uint8_t(1u << line);
        p.setPen(colour);
        // Runs of columns in one state: low, high, or both (the line changed within a column).
        int run = firstColumn;
        while (run < columns) {
            // 1 is high only, 2 low only, 3 both. Changes too close to separate therefore become a
            // solid block, not a tangle of lines.
            const int state =
                (m_high[std::size_t(run)] & bit ? 1 : 0) | (m_low[std::size_t(run)] & bit ? 2 : 0);
            int end = run;
            while (end + 1 < columns && ((m_high[std::size_t(end + 1)] & bit ? 1 : 0) |
                                         (m_low[std::size_t(end + 1)] & bit ? 2 : 0)) == state)
                ++end;
            const int x0 = LabelWidth + run;
            const int x1 = LabelWidth + end;
            if (state == 3)
                p.fillRect(QRect(x0, highY, x1 - x0 + 1, lowY - highY + 1), colour);
            else if (state != 0)
                p.drawLine(x0, state == 1 ? highY : lowY, x1, state == 1 ? highY : lowY);
            run = end + 1;
        }
    }
}

const QPixmap &TimingDiagram::background(int columns)
{
    // columns need not be compared, since it follows from the width alone.
    if (m_background.size() == size() * devicePixelRatioF())
        return m_background;
    m_background = QPixmap(size() * devicePixelRatioF());
    m_background.setDevicePixelRatio(devicePixelRatioF());
    m_background.fill(QColor(20, 20, 24));
    QPainter p(&m_background);
    const int top = 2;
    p.setFont(fonts::sans(11));
    // The time axis first, under the traces: a mark every second, now at the right.
    const int axisY = top + 8 * RowHeight;
    p.setPen(QColor(160, 160, 160));
    for (int second = 0; second <= int(SpanMicroseconds / 1'000'000); ++second) {
        // With 302 columns, the mark for one second ago is at 34 + 301 - 75 = 260, the same scale
        // as the writes use.
        const int x = LabelWidth + columns - 1 -
                      int(double(second) * 1e6 / double(SpanMicroseconds) * (columns - 1));
        p.drawLine(x, top, x, axisY + 3);
        p.drawText(QRect(x - 20, axisY + 3, 40, 14), Qt::AlignCenter,
                   second == 0 ? tr("ora") : QStringLiteral("-%1 s").arg(second));
    }
    for (int line = 0; line < 8; ++line) {
        const int y = top + line * RowHeight;
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRect(2, y, LabelWidth, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   line < 4 ? QStringLiteral("D%1 %2").arg(line).arg(motorview::coilName(line))
                            : QStringLiteral("D%1").arg(line));
        p.setPen(QColor(45, 45, 52));
        p.drawLine(LabelWidth, y + RowHeight - 1, width(), y + RowHeight - 1);
    }
    return m_background;
}

} // namespace legacy
