// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPen>
#include <QWidget>

// A filled rectangle or circle: the title strip and the motor-on indicator.
class Shape : public QWidget
{
public:
    enum class Kind { Rectangle, Circle };

    Shape(Kind kind, QWidget *parent);

    void setBrush(const QColor &colour);
    QColor brush() const { return m_brush; }
    // Qt::NoPen for no outline; a black 1 px outline otherwise.
    void setPen(const QPen &pen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QColor m_brush = Qt::white;
    QPen m_pen = QPen(Qt::black, 1);
};
