// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/DataLamps.h"

#include "ui/Fonts.h"

#include <QPainter>

#include <bit>

namespace {

// Shows a port's eight data lines as lamps, D7 on the left, with the port and its value in hex
// beside them. setValue and setLineLooks store the new state and ask for a repaint; paintEvent
// then copies one finished picture, the face, which Qt clips to the updated area. Faces are drawn
// on first need and kept by port and value, so a pattern that comes round again costs just a copy
// while its face is still held.
constexpr int LampPitch = 28;
constexpr int LampSize = 16;
constexpr int Left = 4;

} // namespace

DataLamps::DataLamps(QWidget *parent)
    : QWidget(parent)
    , m_looks(motorview::lineLooks({}))
{
    setFont(fonts::sans(11));
    // Its height is its labels': squeezed by a longer note below, it would cut them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each face is filled with the window colour before drawing, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_valueFont = fonts::mono(18);
    m_valueFont.setBold(true);
}

void DataLamps::setValue(std::uint16_t port, std::uint8_t value)
{
    if (port == m_port && value == m_value)
        return;
    // From the leftmost lamp that changed to the value, in one rectangle: each update() costs
    // more than copying the face over the lamps between.
    const auto changed = unsigned((value ^ m_value) & 0xFF);
    // If only D2 changes, changed is 4, its bit width 3 and leftmost 5, so the update starts at x
    // = 144. If only the port changes, leftmost is 8 and the update starts past D0's lamp.
    const int leftmost = 8 - std::bit_width(changed); // D7 is on the left
    update(QRect(QPoint(Left + leftmost * LampPitch, 0), valueRect().bottomRight()));
    m_port = port;
    m_value = value;
}

void DataLamps::setLineLooks(const motorview::LineLooks &looks)
{
    if (looks == m_looks)
        return;
    m_looks = looks;
    // Faces are looked up by port and value alone, so those drawn with the old names and colours
    // would still match.
    m_faces = {};
    update();
}

QRect DataLamps::valueRect()
{
    return {Left + 8 * LampPitch + 8, 0, 110, 32};
}

QSize DataLamps::sizeHint() const
{
    return {Left + 8 * LampPitch + 110, 48};
}

void DataLamps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Faces are made at the widget's size.
    m_faces = {};
}

void DataLamps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, face());
}

const QPixmap &DataLamps::face()
{
    for (const Face &face : m_faces)
        if (!face.pixmap.isNull() && face.port == m_port && face.value == m_value)
            return face.pixmap;
    // Slots are reused in turn, whichever face was shown last.
    Face &face = m_faces[m_nextFace++ % m_faces.size()];
    const qreal ratio = devicePixelRatioF();
    face.port = m_port;
    face.value = m_value;
    face.pixmap = QPixmap(size() * ratio);
    face.pixmap.setDevicePixelRatio(ratio);
    face.pixmap.fill(palette().color(QPalette::Window));
    QPainter p(&face.pixmap);
    draw(p);
    return face.pixmap;
}

void DataLamps::draw(QPainter &p) const
{
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    for (int line = 7; line >= 0; --line) {
        const int x = Left + (7 - line) * LampPitch;
        p.drawText(QRect(x, 20, LampPitch, 13), Qt::AlignCenter, QStringLiteral("D%1").arg(line));
        const QString &name = m_looks[std::size_t(line)].name;
        // A driver's line name may be a little wider than its lamp.
        if (!name.isEmpty())
            p.drawText(QRect(x - 4, 33, LampPitch + 8, 13), Qt::AlignCenter, name);
    }
    p.drawText(QRect(Left + 8 * LampPitch + 8, 30, 110, 14), Qt::AlignLeft | Qt::AlignVCenter,
               tr("porta = valore (hex)"));

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    for (int line = 7; line >= 0; --line) {
        const int x = Left + (7 - line) * LampPitch;
        const bool on = (m_value >> line) & 1;
        p.setBrush(on ? m_looks[std::size_t(line)].lamp : QColor(70, 70, 70));
        p.drawEllipse(QRectF(x + (LampPitch - LampSize) / 2.0, 2, LampSize, LampSize));
    }
    p.restore();
    // Port 0x378 with value 5 reads "378 = 05".
    const QString text = QStringLiteral("%1 = %2")
                             .arg(QString::number(m_port, 16).toUpper())
                             .arg(m_value, 2, 16, QLatin1Char('0'))
                             .toUpper();
    p.setFont(m_valueFont);
    p.drawText(valueRect(), Qt::AlignLeft | Qt::AlignVCenter, text);
}
