#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <algorithm>

// Qt's raster engine hands a blit or a fill of more than some 96 rows to a pool of threads and
// waits for them; on a busy machine, and for a thread of real-time priority waiting on ordinary
// ones, that wait costs more than the drawing itself. Drawn in bands of fewer rows, every call
// stays on the painting thread.
namespace motorview {

constexpr int BandRows = 32;

// The part `area` of `pixmap`, drawn where it lies when the pixmap's top left corner is at the
// origin, in bands: a frame that repaints a few narrow columns copies only those.
inline void drawInBands(QPainter &p, const QPixmap &pixmap, const QRect &area)
{
    const qreal ratio = pixmap.devicePixelRatio();
    const QRect part =
        area & QRect(0, 0, int(pixmap.width() / ratio), int(pixmap.height() / ratio));
    for (int y = part.top(); y <= part.bottom(); y += BandRows) {
        const QRect band(part.left(), y, part.width(), std::min(BandRows, part.bottom() + 1 - y));
        p.drawPixmap(QRectF(band), pixmap,
                     QRectF(band.x() * ratio, band.y() * ratio, band.width() * ratio,
                            band.height() * ratio));
    }
}

// `pixmap` drawn with its top left corner at `at`, in bands.
inline void drawInBands(QPainter &p, const QPixmap &pixmap, QPoint at = {})
{
    const qreal ratio = pixmap.devicePixelRatio();
    const int height = int(pixmap.height() / ratio);
    const int width = int(pixmap.width() / ratio);
    for (int y = 0; y < height; y += BandRows) {
        const int rows = std::min(BandRows, height - y);
        p.drawPixmap(at + QPoint(0, y), pixmap,
                     QRect(0, int(y * ratio), int(width * ratio), int(rows * ratio)));
    }
}

inline void fillInBands(QPainter &p, const QRect &rect, const QColor &colour)
{
    for (int y = rect.top(); y <= rect.bottom(); y += BandRows)
        p.fillRect(QRect(rect.left(), y, rect.width(), std::min(BandRows, rect.bottom() + 1 - y)),
                   colour);
}

} // namespace motorview
