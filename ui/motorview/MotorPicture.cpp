// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/MotorPicture.h"

#include "ui/motorview/Bands.h"
#include "ui/motorview/Coils.h"

#include "ui/Fonts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

MotorPicture::MotorPicture(QWidget *parent)
    : QWidget(parent)
{
    for (std::size_t tick = 0; tick < m_ticks.size(); ++tick) {
        const double angle = 2.0 * std::numbers::pi * double(tick) / double(m_ticks.size());
        const QPointF along(std::sin(angle), -std::cos(angle));
        m_ticks[tick] = QLineF(along * 52.0, along * 46.0);
    }
    setMinimumSize(150, 150);
    // Drawn whole from the cached stator: nothing under it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MotorPicture::setState(std::uint8_t coils, int field, double rotorDegrees)
{
    if (coils == m_coils && field == m_field && rotorDegrees == m_rotor)
        return;
    // Only what changed: the coils whose current changed, the rotor with the field's arrow. One
    // update() for all: each costs more than the drawing of a coil.
    QRegion changed;
    if (m_driver) {
        if ((coils ^ m_coils) & 1)
            changed += driverRect();
    } else {
        for (int coil = 0; coil < 4; ++coil)
            if (((coils ^ m_coils) >> coil) & 1)
                changed += coilRect(coil);
    }
    if (field != m_field || rotorDegrees != m_rotor)
        changed += rotorRect();
    update(changed);
    m_coils = coils;
    m_field = field;
    m_rotor = rotorDegrees;
}

void MotorPicture::setDriver(bool driver)
{
    if (driver == m_driver)
        return;
    m_driver = driver;
    m_coils = 0;
    m_field = -1;
    dropSprites();
    update();
}

namespace {

const QRectF CoilBox(-16, -97, 32, 26);
const QRectF DriverBox(-46, -99, 92, 24);

} // namespace

QRect MotorPicture::coilRect(int coil) const
{
    QTransform around;
    around.rotate(90.0 * coil);
    return drawing().mapRect(around.mapRect(CoilBox)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRect MotorPicture::driverRect() const
{
    return drawing().mapRect(DriverBox).toAlignedRect().adjusted(-2, -2, 2, 2);
}

QTransform MotorPicture::drawing() const
{
    const double side = std::min(width(), height());
    QTransform transform;
    transform.translate(width() / 2.0, height() / 2.0);
    transform.scale(side / 200.0, side / 200.0);
    return transform;
}

QRect MotorPicture::rotorRect() const
{
    return drawing().mapRect(QRectF(-54, -54, 108, 108)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void MotorPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    dropSprites();
}

void MotorPicture::dropSprites()
{
    m_stators = {};
    m_arrows = {};
    m_rings = {};
    m_marks = {};
}

void MotorPicture::drawTicks(QPainter &p) const
{
    p.setPen(QPen(QColor(230, 230, 230), 1));
    // One by one: all at once, their spans would go to Qt's threads (see Bands.h).
    for (const QLineF &tick : m_ticks)
        p.drawLine(tick);
}

void MotorPicture::startSprite(Sprite &sprite, const QRect &box) const
{
    const qreal ratio = devicePixelRatioF();
    sprite.pixmap = QPixmap(box.size() * ratio);
    sprite.pixmap.setDevicePixelRatio(ratio);
    sprite.pixmap.fill(Qt::transparent);
    sprite.at = box.topLeft();
}

int MotorPicture::halfStep(double rotorDegrees)
{
    double turn = std::fmod(rotorDegrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    const double slot = turn / 0.9;
    const long nearest = std::lround(slot);
    if (std::abs(slot - double(nearest)) > 1e-6)
        return -1;
    return int(nearest % 400);
}

const MotorPicture::Sprite &MotorPicture::ring(int halfStep)
{
    // The ticks look the same every 18 degrees: every twenty half steps.
    const int slot = halfStep % int(m_rings.size());
    Sprite &sprite = m_rings[std::size_t(slot)];
    if (!sprite.pixmap.isNull())
        return sprite;
    // The coils lie outside the rotor's square: under it, every stator looks the same.
    const QRect box = rotorRect();
    const QPixmap &under = stator(0);
    const qreal ratio = under.devicePixelRatio();
    sprite.pixmap = under.copy(
        QRectF(QPointF(box.topLeft()) * ratio, QSizeF(box.size()) * ratio).toAlignedRect());
    sprite.pixmap.setDevicePixelRatio(ratio);
    sprite.at = box.topLeft();
    QPainter p(&sprite.pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-box.topLeft());
    p.setTransform(drawing(), true);
    p.rotate(0.9 * slot);
    drawTicks(p);
    return sprite;
}

const MotorPicture::Sprite &MotorPicture::mark(int halfStep)
{
    Sprite &sprite = m_marks[std::size_t(halfStep)];
    if (!sprite.pixmap.isNull())
        return sprite;
    QTransform toWidget;
    toWidget.rotate(0.9 * halfStep);
    toWidget *= drawing();
    const QRect box =
        toWidget.mapRect(QRectF(-7, -50, 14, 50)).toAlignedRect().adjusted(-2, -2, 2, 2);
    startSprite(sprite, box);
    QPainter p(&sprite.pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-box.topLeft());
    p.setTransform(toWidget, true);
    drawMark(p);
    return sprite;
}

void MotorPicture::drawMark(QPainter &p)
{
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
}

QPainterPath MotorPicture::arrowPath()
{
    QPainterPath path;
    path.moveTo(0, -44);
    path.lineTo(-9, -28);
    path.lineTo(-3, -28);
    path.lineTo(-3, 0);
    path.lineTo(3, 0);
    path.lineTo(3, -28);
    path.lineTo(9, -28);
    path.closeSubpath();
    return path;
}

void MotorPicture::drawField(QPainter &p, int field)
{
    if (field >= 0) {
        p.save();
        p.rotate(45.0 * (field & 7));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawPath(arrowPath());
        p.restore();
    }
    drawShaft(p);
}

const MotorPicture::Sprite &MotorPicture::arrow(int field)
{
    // The shaft goes over the arrow's tail: one sprite for both, and one for the shaft alone.
    Sprite &sprite = m_arrows[field < 0 ? 8 : std::size_t(field & 7)];
    if (!sprite.pixmap.isNull())
        return sprite;
    QTransform toWidget;
    toWidget.rotate(45.0 * (field & 7));
    toWidget *= drawing();
    QRectF bounds = QRectF(-7, -7, 14, 14);
    if (field >= 0)
        bounds |= arrowPath().boundingRect().adjusted(-1, -1, 1, 1);
    const QRect box = toWidget.mapRect(bounds).toAlignedRect().adjusted(-2, -2, 2, 2);
    startSprite(sprite, box);
    QPainter p(&sprite.pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-box.topLeft());
    p.setTransform(drawing(), true);
    drawField(p, field);
    return sprite;
}

void MotorPicture::drawShaft(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(0, 0), 6, 6);
}

const QPixmap &MotorPicture::stator(std::uint8_t coils)
{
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
    p.scale(side / 200.0, side / 200.0);

    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(200, 200, 205));
    p.drawEllipse(QPointF(0, 0), 78, 78);
    if (m_driver)
        drawDriver(p, coils & 1);
    else
        drawCoils(p, coils);
    // The rotor's body looks the same at every angle.
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.setBrush(QColor(120, 120, 125));
    p.drawEllipse(QPointF(0, 0), 52, 52);
    return cached;
}

void MotorPicture::drawCoils(QPainter &p, std::uint8_t coils)
{
    // A at the top, then clockwise.
    for (int coil = 0; coil < 4; ++coil) {
        p.save();
        p.rotate(90.0 * coil);
        const bool on = (coils >> coil) & 1;
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(on ? motorview::coilColour(coil) : QColor(235, 235, 235));
        p.drawRoundedRect(CoilBox, 4, 4);
        p.setBrush(QColor(150, 150, 155));
        p.drawRect(QRectF(-9, -71, 18, 16)); // the pole piece
        p.setPen(on ? Qt::white : Qt::black);
        p.setFont(fonts::sans(15, true));
        p.translate(0, -84);
        p.rotate(-90.0 * coil);
        p.drawText(QRectF(-16, -10, 32, 20), Qt::AlignCenter, motorview::coilName(coil));
        p.restore();
    }
}

void MotorPicture::drawDriver(QPainter &p, bool enabled)
{
    // The driver feeds the windings behind the stator's poles: only the poles show.
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(150, 150, 155));
    for (int pole = 0; pole < 4; ++pole) {
        p.save();
        p.rotate(90.0 * pole);
        p.drawRect(QRectF(-9, -71, 18, 16));
        p.restore();
    }
    p.setBrush(enabled ? QColor(40, 160, 40) : QColor(235, 235, 235));
    p.drawRoundedRect(DriverBox, 4, 4);
    p.setPen(enabled ? Qt::white : Qt::black);
    p.setFont(fonts::sans(15, true));
    p.drawText(DriverBox, Qt::AlignCenter, QStringLiteral("DRIVER"));
}

void MotorPicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect rotor = rotorRect();
    // Rectangle by rectangle: under a clip of more than one, Qt blends a pixmap in pixel by pixel
    // rather than copying it.
    for (const QRect &rect : event->region()) {
        p.setClipRect(rect);
        if (!rotor.contains(rect))
            motorview::drawInBands(p, stator(m_coils), rect);
        if (rect.intersects(rotor))
            drawRotor(p, rect & rotor);
    }
}

void MotorPicture::drawRotor(QPainter &p, const QRect &part)
{
    // The rotor's ticks and its mark, and the field, from sprites on the half steps at which the
    // rotor stands. A sprite lands on whole pixels only at a whole pixel ratio: at 1.5 it would
    // stand half a pixel off what is drawn around it. A turn's marks are 400 sprites: kept only
    // while they are small (some 3.5 MB in all at the designed size).
    const qreal ratio = devicePixelRatioF();
    const bool sprites = ratio == std::floor(ratio);
    const int step = sprites ? halfStep(m_rotor) : -1;
    const bool markSprite = step >= 0 && std::min(width(), height()) <= MarkSpritesUpTo;
    if (step >= 0) {
        const Sprite &ticks = ring(step);
        motorview::drawInBands(p, ticks.pixmap, part, ticks.at);
    } else {
        motorview::drawInBands(p, stator(m_coils), part);
    }
    if (markSprite) {
        const Sprite &pointer = mark(step);
        motorview::drawInBands(p, pointer.pixmap, part, pointer.at);
    }
    if (!markSprite || !sprites) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(drawing()); // drawn on a 200 x 200 square around the centre
        if (!markSprite) {
            p.save();
            p.rotate(m_rotor);
            if (step < 0)
                drawTicks(p);
            drawMark(p);
            p.restore();
        }
        if (!sprites)
            drawField(p, m_field);
        p.restore();
    }
    if (sprites) {
        const Sprite &top = arrow(m_field);
        p.drawPixmap(top.at, top.pixmap);
    }
}
