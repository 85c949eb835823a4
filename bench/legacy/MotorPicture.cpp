/*
 * Paints a stepper motor in two layers: a stator taken from a cache of pixmaps, and the rotor,
 * field arrow and shaft drawn fresh over it. setState keeps the latest coils, field and angle and
 * requests a repaint if one of them differs. paintEvent asks stator for the pixmap of the current
 * coil pattern, which is drawn on first use and kept until the widget is resized. Both layers use
 * the same centring and scaling, which is what keeps them in register.
 */
#include "bench/legacy/MotorPicture.h"

#include "ui/motorview/Coils.h"

#include "ui/Fonts.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace legacy {

MotorPicture::MotorPicture(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(150, 150);
    // Drawn whole from the cached stator: nothing under it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MotorPicture::setState(std::uint8_t coils, int field, double rotorDegrees)
{
    if (coils == m_coils && field == m_field && rotorDegrees == m_rotor)
        return;
    m_coils = coils;
    m_field = field;
    m_rotor = rotorDegrees;
    update();
}

void MotorPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pixmaps have the old size. Replacing them with null ones makes stator draw each pattern
    // again when it is next needed.
    m_stators = {};
}

const QPixmap &MotorPicture::stator(std::uint8_t coils)
{
    // Only the low four bits choose the pixmap, which also keeps the index within the sixteen
    // entries: 0x13 uses entry 3, coils 0 and 1 lit.
    QPixmap &cached = m_stators[coils & 0x0F];
    if (!cached.isNull())
        return cached;
    const qreal ratio = devicePixelRatioF();
    cached = QPixmap(size() * ratio);
    cached.setDevicePixelRatio(ratio);
    cached.fill(palette().color(QPalette::Window));
    QPainter p(&cached);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // The shorter side spans 200 units: a 300 x 150 widget is scaled by 0.75 and the picture stays
    // round.
    p.scale(side / 200.0, side / 200.0);

    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(200, 200, 205));
    p.drawEllipse(QPointF(0, 0), 78, 78);
    // Coils: A at the top, then clockwise.
    for (int coil = 0; coil < 4; ++coil) {
        p.save();
        p.rotate(90.0 * coil);
        const bool on = (coils >> coil) & 1;
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(on ? motorview::coilColour(coil) : QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(-16, -97, 32, 26), 4, 4);
        p.setBrush(QColor(150, 150, 155));
        p.drawRect(QRectF(-9, -71, 18, 16)); // the pole piece
        p.setPen(on ? Qt::white : Qt::black);
        p.setFont(fonts::sans(15, true));
        p.translate(0, -84);
        // The origin is now the middle of the coil's box, and undoing the coil's turn there leaves
        // its name upright.
        p.rotate(-90.0 * coil);
        p.drawText(QRectF(-16, -10, 32, 20), Qt::AlignCenter, motorview::coilName(coil));
        p.restore();
    }
    return cached;
}

void MotorPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, stator(m_coils));
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(side / 200.0, side / 200.0); // drawn on a 200 x 200 square around the centre

    // Rotor, with its mark and a tick every ten steps.
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.setBrush(QColor(120, 120, 125));
    p.drawEllipse(QPointF(0, 0), 52, 52);
    p.save();
    p.rotate(m_rotor);
    p.setPen(QPen(QColor(230, 230, 230), 1));
    for (int tick = 0; tick < 20; ++tick) {
        // Twenty ticks 18 degrees apart close the circle.
        p.drawLine(QPointF(0, -52), QPointF(0, -46));
        p.rotate(18.0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    QPainterPath mark;
    mark.moveTo(0, -50);
    mark.lineTo(-7, -30);
    mark.lineTo(7, -30);
    mark.closeSubpath();
    p.drawPath(mark);
    p.setPen(QPen(QColor(255, 220, 0), 3));
    p.drawLine(QPointF(0, -30), QPointF(0, 0));
    p.restore();

    // The field.
    if (m_field >= 0) {
        p.save();
        // Field 2 turns the arrow by 90 degrees, onto the second coil; field 3 gives 135, halfway
        // between the second and the third.
        p.rotate(45.0 * m_field);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 255, 220));
        QPainterPath arrow;
        arrow.moveTo(0, -44);
        arrow.lineTo(-9, -28);
        arrow.lineTo(-3, -28);
        arrow.lineTo(-3, 0);
        arrow.lineTo(3, 0);
        arrow.lineTo(3, -28);
        arrow.lineTo(9, -28);
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    // Drawn last, to cover the inner ends of the rotor's line and the field arrow.
    p.drawEllipse(QPointF(0, 0), 6, 6); // the shaft
}

} // namespace legacy
