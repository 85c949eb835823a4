// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// Decodes a JPEG file with libjpeg. A missing or unreadable file, one that is not a regular file
// of at most 1 MiB, a corrupt one (libjpeg's warnings count as corruption) or one of absurd
// dimensions gives a null image: the picture then stays empty.
QImage LoadJpegPicture(const QString &path);
