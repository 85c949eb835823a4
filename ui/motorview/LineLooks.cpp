// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/LineLooks.h"

#include "ui/motorview/Coils.h"

#include <cstring>

namespace motorview {

namespace {

// Turns an output configuration into the name, row label and two colours that stand for each of
// the eight data lines. lineLooks takes the lines' names from the platform and sorts each line as
// coil, driver line or plain line, with colours from the coils, from driverColour or from the two
// constants here.
const QColor PlainLamp(40, 160, 40);
const QColor PlainTrace(90, 210, 90);

QColor driverColour(const char *name)
{
    if (std::strcmp(name, "STEP") == 0)
        return {230, 140, 0};
    if (std::strcmp(name, "DIR") == 0)
        return {30, 110, 220};
    return {150, 60, 200}; // EN
}

} // namespace

LineLooks lineLooks(const platform::OutputConfig &config)
{
    LineLooks looks;
    const std::array<const char *, 8> names = platform::LineNames(config);
    for (int line = 0; line < 8; ++line) {
        LineLook &look = looks[std::size_t(line)];
        const QString plain = QStringLiteral("D%1").arg(line);
        const QString name = QLatin1String(names[std::size_t(line)]);
        // The mode is tested before the name, so outside StepDir the first four lines are coils
        // whatever LineNames calls them.
        if (config.mode != platform::OutputMode::StepDir && line < 4) {
            look = {coilName(line), QStringLiteral("D%1 %2").arg(line).arg(coilName(line)),
                    coilColour(line), coilColour(line).lighter(130)};
        } else if (name != plain) {
            const QColor colour = driverColour(names[std::size_t(line)]);
            look = {name, name, colour, colour.lighter(130)};
        } else {
            look = {QString(), plain, PlainLamp, PlainTrace};
        }
    }
    return looks;
}

} // namespace motorview
