// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QLatin1String>
#include <QString>

// The four coils that D0 to D3 drive, as the lamps, the picture and the diagram show them.
namespace motorview {

inline QColor coilColour(int coil)
{
    static const QColor colours[4] = {QColor(220, 40, 40), QColor(230, 140, 0),
                                      QColor(30, 110, 220), QColor(150, 60, 200)};
    return colours[coil & 3];
}

inline QString coilName(int coil)
{
    static const char *const names[4] = {"A", "B", "A'", "B'"};
    return QLatin1String(names[coil & 3]);
}

} // namespace motorview
