/*
 * Shows a port address and the byte on it as a row of eight lamps with the hex value beside them.
 * setValue stores the pair and asks for a repaint only when it has changed. paintEvent then lays
 * down a cached pixmap holding the captions and draws just the lamps and the number over it. Both
 * drawing methods place their columns from the same constants, so lamps and captions stay aligned
 * only if they change together.
 */
#include "bench/legacy/DataLamps.h"

#include "ui/Fonts.h"
#include "ui/motorview/Coils.h"

#include <QPainter>

namespace legacy {

namespace {

constexpr int LampPitch = 28;
constexpr int LampSize = 16;
constexpr int Left = 4;

} // namespace

DataLamps::DataLamps(QWidget *parent)
    : QWidget(parent)
{
    setFont(fonts::sans(11));
    // Qt does not erase the background first; the caption pixmap, filled edge to edge, has to
    // cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_valueFont = fonts::mono(18);
    m_valueFont.setBold(true);
}

void DataLamps::setValue(std::uint16_t port, std::uint8_t value)
{
    if (port == m_port && value == m_value)
        return;
    m_port = port;
    m_value = value;
    update();
}

QSize DataLamps::sizeHint() const
{
    return {Left + 8 * LampPitch + 110, 48};
}

void DataLamps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, labels());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    for (int line = 7; line >= 0; --line) {
        // D7 lands at x = 4 and D0 at 4 + 7 * 28 = 200.
        const int x = Left + (7 - line) * LampPitch;
        const bool on = (m_value >> line) & 1;
        const QColor colour = line < 4 ? motorview::coilColour(line) : QColor(40, 160, 40);
        p.setBrush(on ? colour : QColor(70, 70, 70));
        p.drawEllipse(QRectF(x + (LampPitch - LampSize) / 2.0, 2, LampSize, LampSize));
    }
    // Port 0x378 with value 0x0A reads "378 = 0A": the value is padded to two digits, the port is
    // not.
    const QString text = QStringLiteral("%1 = %2")
                             .arg(QString::number(m_port, 16).toUpper())
                             .arg(m_value, 2, 16, QLatin1Char('0'))
                             .toUpper();
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(m_valueFont);
    p.drawText(QRect(Left + 8 * LampPitch + 8, 0, 110, 32), Qt::AlignLeft | Qt::AlignVCenter, text);
}

const QPixmap &DataLamps::labels()
{
    const qreal ratio = devicePixelRatioF();
    // Compared in device pixels, so a resize and a move to a screen of another scale both cause a
    // redraw.
    if (m_labels.size() == size() * ratio)
        return m_labels;
    m_labels = QPixmap(size() * ratio);
    m_labels.setDevicePixelRatio(ratio);
    m_labels.fill(palette().color(QPalette::Window));
    QPainter p(&m_labels);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    for (int line = 7; line >= 0; --line) {
        const int x = Left + (7 - line) * LampPitch;
        p.drawText(QRect(x, 20, LampPitch, 13), Qt::AlignCenter, QStringLiteral("D%1").arg(line));
        if (line < 4)
            p.drawText(QRect(x, 33, LampPitch, 13), Qt::AlignCenter, motorview::coilName(line));
    }
    p.drawText(QRect(Left + 8 * LampPitch + 8, 30, 110, 14), Qt::AlignLeft | Qt::AlignVCenter,
               tr("porta = valore (hex)"));
    return m_labels;
}

} // namespace legacy
