// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Glyphs.h"

#include <QPixmap>

namespace glyphs {

namespace {

struct Pixels
{
    const char *resource;
    int width;
    int height;
    const unsigned int *pixels;
};

#include "data/glyphs/pixels.inc"

} // namespace

QImage picture(QStringView resource)
{
    for (const Pixels &each : AllPixels) {
        if (resource == QLatin1String(each.resource)) {
            // The pixels stay where they are: the image only reads them.
            return QImage(reinterpret_cast<const uchar *>(each.pixels), each.width, each.height,
                          each.width * qsizetype(sizeof(unsigned int)), QImage::Format_ARGB32);
        }
    }
    return {};
}

QIcon icon(const QString &resource)
{
    const QImage image = picture(resource);
    return image.isNull() ? QIcon(resource) : QIcon(QPixmap::fromImage(image));
}

} // namespace glyphs
