// SPDX-License-Identifier: GPL-3.0-or-later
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

constexpr int BandRows = 64;

// The part of `pixmap` that lies in `area` when the pixmap's top left corner is at `at`, in
// bands: a frame that repaints a few narrow columns copies only those.
inline void drawInBands(QPainter &p, const QPixmap &pixmap, const QRect &area, QPoint at = {})
{
    const qreal ratio = pixmap.devicePixelRatio();
    const QRect part =
        area & QRect(at, QSize(int(pixmap.width() / ratio), int(pixmap.height() / ratio)));
    for (int y = part.top(); y <= part.bottom(); y += BandRows) {
        const QRect band(part.left(), y, part.width(), std::min(BandRows, part.bottom() + 1 - y));
        const QRect source = band.translated(-at);
        p.drawPixmap(QRectF(band), pixmap,
                     QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                            source.height() * ratio));
    }
}

// `pixmap` drawn whole with its top left corner at `at`, in bands.
inline void drawInBands(QPainter &p, const QPixmap &pixmap, QPoint at = {})
{
    const qreal ratio = pixmap.devicePixelRatio();
    drawInBands(p, pixmap,
                QRect(at, QSize(int(pixmap.width() / ratio), int(pixmap.height() / ratio))), at);
}

inline void fillInBands(QPainter &p, const QRect &rect, const QColor &colour)
{
    for (int y = rect.top(); y <= rect.bottom(); y += BandRows)
        p.fillRect(QRect(rect.left(), y, rect.width(), std::min(BandRows, rect.bottom() + 1 - y)),
                   colour);
}

} // namespace motorview
