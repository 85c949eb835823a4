#include "ui/motorview/TextLines.h"

#include "ui/motorview/Bands.h"

#include <QPainter>

TextLines::TextLines(int lines, const QString &widest, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_widest(widest)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its own background, so that nothing under it is painted first (see Bands.h).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextLines::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSize TextLines::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_widest), fontMetrics().lineSpacing() * m_lines};
}

void TextLines::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    motorview::fillInBands(p, rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    // Line by line: a text in a rectangle goes through a layout of its own at every paint.
    const QFontMetrics metrics = fontMetrics();
    int y = metrics.ascent();
    for (const QStringView line : QStringView(m_text).split(u'\n')) {
        p.drawText(0, y, line.toString());
        y += metrics.lineSpacing();
    }
}
