// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OutputSettings.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace settings {

namespace {

using platform::OutputMode;
using platform::StepDirTiming;

constexpr std::array<DriverPreset, 5> Presets = {{
    // 1 µs high, 1 µs low, 200 ns set-up and hold; 1 ms out of sleep.
    {"a4988", {1000, 1000, 200, 200, 1'000'000}},
    // 1.9 µs high and low, 650 ns set-up and hold; 1.7 ms out of sleep.
    {"drv8825", {2000, 2000, 700, 700, 1'700'000}},
    // About 100 ns high and low (the input filter and a clock), 20 ns set-up and hold; no wake-up
    // time is given for the enable input. Generously: 1 µs each and 1 ms.
    {"tmc2208", {1000, 1000, 1000, 1000, 1'000'000}},
    {"tmc2209", {1000, 1000, 1000, 1000, 1'000'000}},
    // Opto-coupled inputs: 2.5 µs high and low, DIR 5 µs ahead, enable 5 µs ahead. 5 µs each, and
    // a millisecond for the enable, which costs a run one millisecond at its start.
    {"dm542", {5000, 5000, 5000, 5000, 1'000'000}},
}};

constexpr std::int64_t MaxPulseNs = 1'000'000;
constexpr std::int64_t MaxWakeUs = 100'000;

// A data line D0 to D7 of `key`, NoLine when absent, or nothing when bad and reported.
std::optional<int> line(SectionReader &reader, const char *key, const char *accepted)
{
    const auto text = reader.value(key);
    if (!text)
        return platform::NoLine;
    if (text->size() == 2 && platform::AsciiLower((*text)[0]) == 'd' && (*text)[1] >= '0' &&
        (*text)[1] <= '7')
        return (*text)[1] - '0';
    reader.bad(key, *text, accepted);
    return std::nullopt;
}

// The spellings of "unità": as the file should hold it (Windows-1252), as an editor that saves
// UTF-8 writes it (whose two bytes read as "Ã" and a no-break space), and without the accent.
constexpr std::array<const char *, 3> UnitKeys = {"unit\u00E0", "unit\u00C3\u00A0", "unita"};

} // namespace

std::span<const DriverPreset> DriverPresets()
{
    return Presets;
}

OutputSettings ParseOutputSettings(const SectionLookup &lookup)
{
    SectionReader reader(lookup, OutputSection);
    platform::OutputConfig config;

    if (const auto mode = reader.value("modo")) {
        if (platform::EqualsIgnoringAsciiCase(*mode, "fasi"))
            config.mode = OutputMode::Phases;
        else if (platform::EqualsIgnoringAsciiCase(*mode, "mezzi passi"))
            config.mode = OutputMode::HalfSteps;
        else if (platform::EqualsIgnoringAsciiCase(*mode, "step/dir"))
            config.mode = OutputMode::StepDir;
        else
            reader.bad("modo", *mode, "fasi, mezzi passi, step/dir");
    }

    // The lines and times are checked whatever the mode: a mistake shows before it matters. STEP
    // and DIR have no default: a line the user did not name may drive something else.
    constexpr const char *Lines = "da D0 a D7, ogni linea una volta sola";
    const auto step = line(reader, "step", Lines);
    const auto dir = line(reader, "dir", Lines);
    const auto enable = line(reader, "enable", Lines);
    if (config.mode == OutputMode::StepDir) {
        for (const auto &[key, line] : {std::pair{"step", step}, std::pair{"dir", dir}}) {
            if (line == platform::NoLine)
                reader.report(key, std::string("manca (modo = step/dir); ammessi: ") + Lines);
        }
    }
    if (step && dir && enable) {
        config.lines.step = *step;
        config.lines.dir = *dir;
        config.lines.enable = *enable;
        const auto clash = [](int a, int b) { return a != platform::NoLine && a == b; };
        if (clash(*dir, *step))
            reader.bad("dir", *reader.value("dir"), Lines);
        else if (clash(*enable, *step) || clash(*enable, *dir))
            reader.bad("enable", *reader.value("enable"), Lines);
    }

    if (const auto active = reader.value("enable attivo")) {
        if (platform::EqualsIgnoringAsciiCase(*active, "basso"))
            config.lines.enableActiveLow = true;
        else if (platform::EqualsIgnoringAsciiCase(*active, "alto"))
            config.lines.enableActiveLow = false;
        else
            reader.bad("enable attivo", *active, "basso, alto");
    }

    if (const auto driver = reader.value("driver")) {
        bool found = false;
        for (const DriverPreset &preset : Presets) {
            if (platform::EqualsIgnoringAsciiCase(*driver, preset.name)) {
                config.timing = preset.timing;
                found = true;
            }
        }
        if (!found)
            reader.bad("driver", *driver, "a4988, drv8825, tmc2208, tmc2209, dm542");
    }
    constexpr const char *Nanoseconds = "nanosecondi, da 0 a 1000000";
    const struct
    {
        const char *key;
        std::int64_t StepDirTiming::*field;
    } times[] = {{"steplen", &StepDirTiming::stepHighNs},
                 {"stepspace", &StepDirTiming::stepLowNs},
                 {"dirsetup", &StepDirTiming::dirSetupNs},
                 {"dirhold", &StepDirTiming::dirHoldNs}};
    for (const auto &time : times) {
        if (const auto ns = reader.number(time.key, 0, MaxPulseNs, Nanoseconds))
            config.timing.*time.field = *ns;
    }
    if (const auto us = reader.number("risveglio", 0, MaxWakeUs, "microsecondi, da 0 a 100000"))
        config.timing.wakeNs = *us * 1000;

    if (const auto steps = reader.number("passi per giro", 1, 1'000'000, "da 1 a 1000000"))
        config.stepsPerTurn = int(*steps);

    for (const char *key : UnitKeys) {
        if (!reader.value(key))
            continue;
        if (const auto us = reader.number(key, 100, 1000, "microsecondi, da 100 a 1000"))
            config.unitMicroseconds = int(*us);
        break;
    }

    if (reader.ok())
        return {config, {}};
    return {platform::OutputConfig{},
            reader.problems() + "Le impostazioni di [" + OutputSection +
                "] non sono applicate: il pannello scrive le quattro fasi come le ha, con "
                "ritardi in millisecondi."};
}

OutputSettings LoadOutputSettings(const std::string &path)
{
    return ParseOutputSettings(SectionOfFile(path, OutputSection));
}

} // namespace settings
