#include "ui/motorview/DataLamps.h"

#include "ui/Fonts.h"
#include "ui/motorview/Coils.h"

#include <QPainter>

namespace {

constexpr int LampPitch = 28;
constexpr int LampSize = 16;
constexpr int Left = 4;

} // namespace

DataLamps::DataLamps(QWidget *parent)
    : QWidget(parent)
{
    setFont(fonts::sans(11));
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setRenderHint(QPainter::Antialiasing);
    for (int line = 7; line >= 0; --line) {
        const int x = Left + (7 - line) * LampPitch;
        const bool on = (m_value >> line) & 1;
        const QColor colour = line < 4 ? motorview::coilColour(line) : QColor(40, 160, 40);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(on ? colour : QColor(70, 70, 70));
        p.drawEllipse(QRectF(x + (LampPitch - LampSize) / 2.0, 2, LampSize, LampSize));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x, 20, LampPitch, 13), Qt::AlignCenter, QStringLiteral("D%1").arg(line));
        if (line < 4)
            p.drawText(QRect(x, 33, LampPitch, 13), Qt::AlignCenter, motorview::coilName(line));
    }
    const QString text = QStringLiteral("%1 = %2")
                             .arg(QString::number(m_port, 16).toUpper())
                             .arg(m_value, 2, 16, QLatin1Char('0'))
                             .toUpper();
    QFont big = fonts::mono(18);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(Left + 8 * LampPitch + 8, 0, 110, 32), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setFont(fonts::sans(11));
    p.drawText(QRect(Left + 8 * LampPitch + 8, 30, 110, 14), Qt::AlignLeft | Qt::AlignVCenter,
               tr("porta = valore (hex)"));
}
