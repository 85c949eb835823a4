// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLine>
#include <QPixmap>
#include <QTransform>
#include <QWidget>

#include <array>

#include <cstdint>

// A unipolar stepper motor seen from the shaft's end: the four coils A, B, A', B' around it,
// lit while they carry current, the stator's field as an arrow, and the rotor with a mark on it
// at its angle. The field and the coils go round once per four full steps; the rotor once per
// 200. Clockwise is forward (A, B, A', B'). With a STEP/DIR driver, the driver's block takes the
// coils' place, lit while the driver is enabled, and there is no field to show.
class QPainter;
class QPainterPath;

class MotorPicture : public QWidget
{
    Q_OBJECT

public:
    explicit MotorPicture(QWidget *parent = nullptr);

    // field: in eighths of the electrical turn from A, or negative for none.
    void setState(std::uint8_t coils, int field, double rotorDegrees);
    // The driver's block in place of the coils, or the coils again.
    void setDriver(bool driver);
    bool driver() const { return m_driver; }
    void setDriverState(bool enabled, double rotorDegrees)
    {
        setState(enabled ? 1 : 0, -1, rotorDegrees);
    }
    QSize sizeHint() const override { return {190, 190}; }
    static constexpr int MarkSpritesUpTo = 320; // pixels a side

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // From the 200 x 200 square around the centre, on which the picture is drawn, to the widget.
    QTransform drawing() const;
    // Where the rotor and the field's arrow are drawn.
    QRect rotorRect() const;
    // The stator with its coils lit as `coils` says (or the driver's block, lit as its bit 0
    // says), and the rotor's body: drawn once per pattern and size.
    const QPixmap &stator(std::uint8_t coils);
    static void drawCoils(QPainter &p, std::uint8_t coils);
    static void drawDriver(QPainter &p, bool enabled);
    // Where a coil (0 for A) or the driver's block lies on the widget.
    QRect coilRect(int coil) const;
    QRect driverRect() const;
    void dropSprites();

    bool m_driver = false;
    std::uint8_t m_coils = 0;
    int m_field = -1;
    double m_rotor = 0;
    // A piece drawn once per size, and where it goes.
    struct Sprite
    {
        QPixmap pixmap;
        QPoint at;
    };
    // The field's arrow pointing to `field` with the shaft over it, or the shaft alone for a
    // negative field.
    const Sprite &arrow(int field);
    // An empty, transparent sprite over `box`, at the widget's pixel ratio.
    void startSprite(Sprite &sprite, const QRect &box) const;
    // Of the 400 half steps of a turn, the one at which the rotor stands; -1 for an angle off
    // them.
    static int halfStep(double rotorDegrees);
    // At a half step: the rotor's square with the ticks on the rotor, opaque; the rotor's mark,
    // transparent around it. Each drawn once per half step and size.
    const Sprite &ring(int halfStep);
    const Sprite &mark(int halfStep);
    // The rotor, with the field's arrow over it, where it lies in `part`.
    void drawRotor(QPainter &p, const QRect &part);
    void drawTicks(QPainter &p) const;
    static void drawMark(QPainter &p);
    static QPainterPath arrowPath();
    // The field's arrow (none for a negative field) and the shaft over it.
    static void drawField(QPainter &p, int field);
    static void drawShaft(QPainter &p);

    std::array<QPixmap, 16> m_stators;
    std::array<Sprite, 9> m_arrows;
    std::array<Sprite, 20> m_rings;
    std::array<Sprite, 400> m_marks;
    // The rotor's ticks, one every ten steps.
    std::array<QLineF, 20> m_ticks;
};
