#pragma once

#include "platform/linux/driver/WriteHistory.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace legacy {

// The data lines D0 to D7 over the last few seconds, like a logic analyser: one trace per line,
// now at the right edge. Drawn from the virtual port's recent writes, one pixel column at a time,
// so that its cost follows the width, not the number of writes.
class TimingDiagram : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::uint64_t SpanMicroseconds = 4'000'000;

    explicit TimingDiagram(QWidget *parent = nullptr);

    // history may be null: then the lines show `current` for the whole span. False when nothing
    // is to be drawn: the span has held no change since it was last drawn.
    bool setWrites(const backends::WriteHistory *history, std::uint64_t now, std::uint8_t current);
    QSize sizeHint() const override { return {340, 8 * RowHeight + 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int RowHeight = 16;
    static constexpr int LabelWidth = 34;
    // Marks in column c the levels that each line has at some moment of [from, to].
    void fill(int from, int to, std::uint8_t value);

    // The labels, the lines between the rows and the time axis, drawn once per size.
    const QPixmap &background(int columns);

    const backends::WriteHistory *m_history = nullptr;
    std::uint64_t m_count = 0;
    bool m_drawnStill = false;
    QPixmap m_background;
    std::uint64_t m_now = 0;
    std::uint8_t m_current = 0;
    // Per pixel column, a bit per line: the line was high / low at some moment of the column.
    std::vector<std::uint8_t> m_high;
    std::vector<std::uint8_t> m_low;
};

} // namespace legacy
