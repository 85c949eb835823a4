// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/TextLines.h"

#include "ui/motorview/Bands.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

TextLines::TextLines(int lines, const QString &widest, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_widest(widest)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its own background, so that nothing under it is painted first (see Bands.h).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextLines::setWidest(const QString &widest)
{
    if (widest == m_widest)
        return;
    m_widest = widest;
    updateGeometry();
}

void TextLines::setLines(int lines)
{
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
    update();
}

void TextLines::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Only the lines that changed: a figure or two, most of the time.
    const QList<QStringView> before = QStringView(m_text).split(u'\n');
    const QList<QStringView> after = QStringView(text).split(u'\n');
    const int spacing = fontMetrics().lineSpacing();
    QRegion changed;
    for (qsizetype line = 0; line < std::max(before.size(), after.size()); ++line)
        if (line >= before.size() || line >= after.size() || before[line] != after[line])
            changed += QRect(0, int(line) * spacing, width(), spacing);
    update(changed);
    m_text = text;
}

QSize TextLines::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_widest), fontMetrics().lineSpacing() * m_lines};
}

void TextLines::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Line by line: a text in a rectangle goes through a layout of its own at every paint. And
    // rectangle by rectangle: under a clip of more than one, Qt draws slower.
    const QFontMetrics metrics = fontMetrics();
    const QList<QStringView> lines = QStringView(m_text).split(u'\n');
    for (const QRect &rect : event->region()) {
        p.setClipRect(rect);
        motorview::fillInBands(p, rect, palette().color(QPalette::Window));
        for (qsizetype line = 0; line < lines.size(); ++line) {
            const int top = int(line) * metrics.lineSpacing();
            if (rect.intersects(QRect(0, top, width(), metrics.lineSpacing())))
                p.drawText(0, top + metrics.ascent(), lines[line].toString());
        }
        // Taken from the keyboard, the lines say so (their menu key opens their actions).
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
        }
    }
}

void TextLines::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TextLines::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
