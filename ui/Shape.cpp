// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Shape.h"

#include <QPainter>

// The setters store a brush and a pen and schedule a repaint; paintEvent alone draws, from what
// was stored last.
Shape::Shape(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setBrush(const QColor &colour)
{
    if (colour == m_brush)
        return;
    m_brush = colour;
    update();
}

void Shape::setPen(const QPen &pen)
{
    m_pen = pen;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_pen);
    painter.setBrush(m_brush);
    // A stroke is centred on its path, so half its width comes off each side: a 1 px pen insets by
    // 0.5 and stays inside the widget.
    const qreal inset = m_pen.style() == Qt::NoPen ? 0.0 : m_pen.widthF() / 2;
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_kind == Kind::Circle) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The shorter side is the diameter: a 30 by 20 area gives a centred circle of 20.
        const qreal side = std::min(area.width(), area.height());
        painter.drawEllipse(
            QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    } else {
        painter.fillRect(rect(), m_brush);
        if (m_pen.style() != Qt::NoPen)
            painter.drawRect(area);
    }
}
