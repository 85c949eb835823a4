#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>

#include <cstdint>

namespace legacy {

// A unipolar stepper motor seen from the shaft's end: the four coils A, B, A', B' around it,
// lit while they carry current, the stator's field as an arrow, and the rotor with a mark on it
// at its angle. The field and the coils go round once per four full steps; the rotor once per
// 200. Clockwise is forward (A, B, A', B').
class MotorPicture : public QWidget
{
    Q_OBJECT

public:
    explicit MotorPicture(QWidget *parent = nullptr);

    // field: in eighths of the electrical turn from A, or negative for none.
    void setState(std::uint8_t coils, int field, double rotorDegrees);
    QSize sizeHint() const override { return {190, 190}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The stator with its coils lit as `coils` says: drawn once per pattern and size.
    const QPixmap &stator(std::uint8_t coils);

    std::uint8_t m_coils = 0;
    int m_field = -1;
    double m_rotor = 0;
    std::array<QPixmap, 16> m_stators;
};

} // namespace legacy
