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
    // Only what changed: the coils whose current changed, the rotor with the field's arrow.
    const QTransform toWidget = drawing();
    for (int coil = 0; coil < 4; ++coil) {
        if (((coils ^ m_coils) >> coil) & 1) {
            QTransform around;
            around.rotate(90.0 * coil);
            update(toWidget.mapRect(around.mapRect(QRectF(-16, -97, 32, 26)))
                       .toAlignedRect()
                       .adjusted(-2, -2, 2, 2));
        }
    }
    if (field != m_field || rotorDegrees != m_rotor)
        update(rotorRect());
    m_coils = coils;
    m_field = field;
    m_rotor = rotorDegrees;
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
    m_stators = {};
    m_arrows = {};
    m_tickRings = {};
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

const MotorPicture::Sprite *MotorPicture::ticks(double rotorDegrees)
{
    // The ticks look the same every 18 degrees, and the rotor stands on half steps of 0.9.
    double within = std::fmod(rotorDegrees, 18.0);
    if (within < 0)
        within += 18.0;
    const double slot = within / 0.9;
    const long nearest = std::lround(slot);
    if (std::abs(slot - double(nearest)) > 1e-6)
        return nullptr;
    Sprite &sprite = m_tickRings[std::size_t(nearest % long(m_tickRings.size()))];
    if (!sprite.pixmap.isNull())
        return &sprite;
    const QRect box = rotorRect();
    startSprite(sprite, box);
    QPainter p(&sprite.pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-box.topLeft());
    p.setTransform(drawing(), true);
    p.rotate(0.9 * double(nearest % long(m_tickRings.size())));
    drawTicks(p);
    return &sprite;
}

const MotorPicture::Sprite &MotorPicture::arrow(int field)
{
    Sprite &sprite = m_arrows[std::size_t(field & 7)];
    if (!sprite.pixmap.isNull())
        return sprite;
    QPainterPath path;
    path.moveTo(0, -44);
    path.lineTo(-9, -28);
    path.lineTo(-3, -28);
    path.lineTo(-3, 0);
    path.lineTo(3, 0);
    path.lineTo(3, -28);
    path.lineTo(9, -28);
    path.closeSubpath();
    QTransform toWidget;
    toWidget.rotate(45.0 * (field & 7));
    toWidget *= drawing();
    const QRect box = toWidget.map(path).boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    startSprite(sprite, box);
    QPainter p(&sprite.pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-box.topLeft());
    p.setTransform(toWidget, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawPath(path);
    return sprite;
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
        p.rotate(-90.0 * coil);
        p.drawText(QRectF(-16, -10, 32, 20), Qt::AlignCenter, motorview::coilName(coil));
        p.restore();
    }
    // The rotor's body looks the same at every angle.
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.setBrush(QColor(120, 120, 125));
    p.drawEllipse(QPointF(0, 0), 52, 52);
    return cached;
}

void MotorPicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    motorview::drawInBands(p, stator(m_coils));
    if (!event->region().intersects(rotorRect()))
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(drawing()); // drawn on a 200 x 200 square around the centre

    // The rotor's mark and a tick every ten steps.
    p.save();
    p.rotate(m_rotor);
    if (const Sprite *sprite = ticks(m_rotor)) {
        p.save();
        p.resetTransform();
        motorview::drawInBands(p, sprite->pixmap, sprite->at);
        p.restore();
    } else {
        drawTicks(p);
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
        const Sprite &sprite = arrow(m_field);
        p.save();
        p.resetTransform();
        p.drawPixmap(sprite.at, sprite.pixmap);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(0, 0), 6, 6); // the shaft
}
