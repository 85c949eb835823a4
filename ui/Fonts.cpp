// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Fonts.h"

namespace fonts {

namespace {

QFont make(const QString &family, QFont::StyleHint hint, int pixels)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QFont sans(int pixels, bool bold, bool italic)
{
    QFont font = make(QStringLiteral("Liberation Sans"), QFont::SansSerif, pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont mono(int pixels)
{
    return make(QStringLiteral("Liberation Mono"), QFont::Monospace, pixels);
}

} // namespace fonts
