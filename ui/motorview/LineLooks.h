// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"

#include <QColor>
#include <QString>

#include <array>

// How the lamps and the timing diagram show each data line for the rig's output: with the phase
// patterns D0 to D3 are the coils, with a STEP/DIR driver its lines are STEP, DIR and EN, and the
// other lines are plain data lines.
namespace motorview {

struct LineLook
{
    QString name;  // below the lamp's "D<n>"; empty for a plain line
    QString label; // the diagram's row
    QColor lamp;
    QColor trace;

    bool operator==(const LineLook &) const = default;
};

using LineLooks = std::array<LineLook, 8>;

LineLooks lineLooks(const platform::OutputConfig &config);

} // namespace motorview
