// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringView>

// The program's icon and its buttons' glyphs, from their pixels built into the program
// (data/glyphs/pixels.inc, written from the PNG files of the resources): what reading the PNG file
// gives, without Qt's image reader, which first looks for every image format plugin and loads it.
namespace glyphs {
// The picture of a resource such as ":/glyphs/ok.png"; a null image when the program has no pixels
// of it.
QImage picture(QStringView resource);
// The icon of a resource: made from its pixels, or else read from the resource's file.
QIcon icon(const QString &resource);
} // namespace glyphs
