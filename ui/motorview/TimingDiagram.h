// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortView.h"
#include "ui/motorview/LineLooks.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

// The data lines D0 to D7 over the last few seconds, like a logic analyser: one trace per line,
// now at the right edge. Drawn from the port's recent writes, one pixel column at a time,
// so that its cost follows the width, not the number of writes. Each column stands for a fixed
// slice of time, so as time goes on the traces are scrolled by copying and only the columns new
// since the last frame are drawn.
class TimingDiagram : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::uint64_t SpanMicroseconds = 4'000'000;

    explicit TimingDiagram(QWidget *parent = nullptr);

    // From the port's recent writes as last looked at; without them (no port, or one that keeps no
    // writes) the lines show `current` for the whole span. False once the span has held no change
    // since it was last drawn: nothing would change on screen. The port must stay until the next
    // call.
    bool setWrites(const platform::PortView *port, std::uint64_t now, std::uint8_t current);
    // The rows' labels and colours; the coils' on D0 to D3 until set.
    void setLineLooks(const motorview::LineLooks &looks);
    const motorview::LineLooks &lineLooks() const { return m_looks; }
    QSize sizeHint() const override { return {340, 8 * RowHeight + 20}; }

    // The time axis' labels, now's first, and the boxes they are drawn in.
    struct AxisLabel
    {
        QRect box;
        Qt::Alignment alignment;
        QString text;
    };
    std::vector<AxisLabel> axisLabels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int RowHeight = 16;
    static constexpr int LabelWidth = 34;
    static constexpr int Top = 2;

    int columns() const;
    // The slice of time that a column stands for: column c holds the moments t with
    // t * (columns - 1) / span == c.
    std::int64_t columnOf(std::uint64_t time) const;
    std::uint64_t columnStart(std::int64_t column) const;
    // Where the column of the last frame's `now` column lies on screen.
    int xOf(std::int64_t column) const;
    // The levels of each line in the columns [from, to], then the traces of some of them.
    void findLevels(std::int64_t from, std::int64_t to);
    void drawTraces(QPainter &p, std::int64_t from, std::int64_t to);
    // The area that scrolls: the traces, with the lines between the rows.
    QRect tracesRect() const;
    // The x of the time axis' marks, now and every second before.
    std::vector<int> markXs() const;

    // When each line last changed, from the writes new since `from`; or, starting anew, just now.
    void noteChanges(std::uint64_t from);
    void startChanges();

    // The labels, the lines between the rows and the time axis, drawn once per size.
    const QPixmap &background();

    motorview::LineLooks m_looks;
    const platform::PortView *m_port = nullptr; // while it keeps writes
    std::uintptr_t m_writesId = 0;
    std::uint64_t m_count = 0;
    bool m_drawnStill = false;
    bool m_shown = false; // something was drawn since the last change of size or of writes
    QPixmap m_background;
    std::uint64_t m_now = 0;
    std::uint8_t m_current = 0;
    std::array<std::uint64_t, 8> m_lineChanged{};
    std::uint8_t m_lineValue = 0; // after the last write noted
    std::int64_t m_levelsFrom = 0;
    // Per pixel column from m_levelsFrom, a bit per line: the line was high / low at some
    // moment of the column.
    std::vector<std::uint8_t> m_high;
    std::vector<std::uint8_t> m_low;
};
