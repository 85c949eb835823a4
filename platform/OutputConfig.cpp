// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutputConfig.h"

namespace platform {

// Starts from the plain names and, in step/dir mode only, overwrites those of the lines in use.
std::array<const char *, 8> LineNames(const OutputConfig &config)
{
    std::array<const char *, 8> names = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    if (config.mode != OutputMode::StepDir)
        return names;
    const auto name = [&names](int line, const char *text) {
        // NoLine (-1) fails this test, so an unwired role renames nothing.
        if (line >= 0 && line < 8)
            names[std::size_t(line)] = text;
    };
    name(config.lines.step, "STEP");
    name(config.lines.dir, "DIR");
    name(config.lines.enable, "EN");
    return names;
}

} // namespace platform
