// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/motorview/LineLooks.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>

// The eight data lines of the port as lamps, D7 on the left as in the value's hex digits, with
// what each drives (the coils on D0 to D3, or a STEP/DIR driver's lines), and the value itself.
class DataLamps : public QWidget
{
    Q_OBJECT

public:
    explicit DataLamps(QWidget *parent = nullptr);

    void setValue(std::uint16_t port, std::uint8_t value);
    // The lines' names and colours; the coils' on D0 to D3 until set.
    void setLineLooks(const motorview::LineLooks &looks);
    const motorview::LineLooks &lineLooks() const { return m_looks; }
    std::uint8_t value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The whole face for the port and value shown, drawn once per size: a run shows the same few
    // values over and over.
    const QPixmap &face();
    void draw(QPainter &p) const;
    static QRect valueRect();

    struct Face
    {
        std::uint16_t port = 0;
        std::uint8_t value = 0;
        QPixmap pixmap;
    };

    motorview::LineLooks m_looks;
    QFont m_valueFont;
    std::array<Face, 16> m_faces;
    std::size_t m_nextFace = 0;
    std::uint16_t m_port = 0;
    std::uint8_t m_value = 0;
};
