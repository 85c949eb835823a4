// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The panel's fonts, by pixel height as the design gives them. Liberation Sans stands in for
// "MS Sans Serif" and "Arial" (it has Arial's widths), Liberation Mono for "Courier New".
namespace fonts {
QFont sans(int pixels, bool bold = false, bool italic = false);
QFont mono(int pixels);
} // namespace fonts
