// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OutputSettings.h"

#include "platform/AsciiText.h"
#include "settings/ProfileFile.h"

#include <array>
#include <cstdint>
#include <optional>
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

// A data line D0 to D7 of the key, NoLine when absent, or nothing when bad and reported.
std::optional<int> line(SectionReader &reader, const char *name)
{
    const RigKey &key = reader.key(name);
    const auto found = reader.value(key);
    if (!found)
        return platform::NoLine;
    const std::string &text = found->value;
    if (text.size() == 2 && platform::AsciiLower(text[0]) == 'd' && text[1] >= '0' &&
        text[1] <= '7')
        return text[1] - '0';
    reader.bad(key, *found);
    return std::nullopt;
}

// The modes in the order of the words of modo in the key table.
constexpr OutputMode Modes[] = {OutputMode::Phases, OutputMode::HalfSteps, OutputMode::StepDir};

OutputSettings parse(const KeySource &source, std::vector<platform::Text> leading,
                     std::vector<platform::Text> names)
{
    SectionReader reader(source, OutputSection);
    platform::OutputConfig config;

    if (const auto mode = reader.choice("modo"))
        config.mode = Modes[*mode];

    // The lines and times are checked whatever the mode: a mistake shows before it matters. STEP
    // and DIR have no default: a line the user did not name may drive something else.
    const auto step = line(reader, "step");
    const auto dir = line(reader, "dir");
    const auto enable = line(reader, "enable");
    if (config.mode == OutputMode::StepDir) {
        for (const auto &[name, wired] : {std::pair{"step", step}, std::pair{"dir", dir}}) {
            if (wired == platform::NoLine)
                reader.missingForStepDir(reader.key(name));
        }
    }
    if (step && dir && enable) {
        config.lines.step = *step;
        config.lines.dir = *dir;
        config.lines.enable = *enable;
        const auto clash = [](int a, int b) { return a != platform::NoLine && a == b; };
        if (clash(*dir, *step))
            reader.bad(reader.key("dir"), *reader.value("dir"));
        else if (clash(*enable, *step) || clash(*enable, *dir))
            reader.bad(reader.key("enable"), *reader.value("enable"));
    }

    if (const auto active = reader.choice("enable attivo"))
        config.lines.enableActiveLow = *active == 0;
    if (const auto active = reader.choice("step attivo"))
        config.lines.stepActiveLow = *active == 0;

    if (const auto driver = reader.choice("driver"))
        config.timing = Presets[*driver].timing;
    const struct
    {
        const char *key;
        std::int64_t StepDirTiming::*field;
    } times[] = {{"steplen", &StepDirTiming::stepHighNs},
                 {"stepspace", &StepDirTiming::stepLowNs},
                 {"dirsetup", &StepDirTiming::dirSetupNs},
                 {"dirhold", &StepDirTiming::dirHoldNs}};
    for (const auto &time : times) {
        if (const auto ns = reader.number(time.key))
            config.timing.*time.field = *ns;
    }
    if (const auto us = reader.number("risveglio"))
        config.timing.wakeNs = *us * 1000;
    if (const auto steps = reader.number("passi per giro"))
        config.stepsPerTurn = int(*steps);
    if (const auto us = reader.number("unit\u00E0"))
        config.unitMicroseconds = int(*us);

    std::vector<platform::Text> lines = std::move(leading);
    lines.insert(lines.end(), reader.problems().begin(), reader.problems().end());
    lines.insert(lines.end(), names.begin(), names.end());
    if (lines.empty())
        return {config, {}, false, {}};
    OutputSettings wrong{platform::OutputConfig{}, std::move(lines), true, {}};
    wrong.problems = wrong.report(false).italian();
    return wrong;
}

} // namespace

platform::Text OutputSettings::report(bool motionRefused) const
{
    return SectionReport(OutputSection, lines,
                         motionRefused
                             ? MotionRefusedClosing()
                             : MORADEL_TEXT("RigSettings",
                                            "Le impostazioni di [%1] non sono applicate: il "
                                            "pannello scrive le quattro fasi come le ha, con "
                                            "ritardi in millisecondi."));
}

std::span<const DriverPreset> DriverPresets()
{
    return Presets;
}

const char *ModeWord(platform::OutputMode mode)
{
    const RigKey *key = FindRigKey(OutputSection, "modo");
    for (std::size_t i = 0; i < std::size(Modes); ++i) {
        if (Modes[i] == mode)
            return key->choices[i];
    }
    return "";
}

OutputSettings ParseOutputSettings(const SectionLookup &lookup)
{
    return parse(KeysOfLookup(lookup), {}, {});
}

OutputSettings ParseOutputSettings(const ProfileDocument &document)
{
    const RigSection section = ReadRigSection(document, OutputSection);
    return parse(KeysOfSection(section), BrokenHeaderProblems(document), section.problems);
}

OutputSettings LoadOutputSettings(const std::string &path)
{
    ProfileDocument document;
    ReadProfileDocument(path, document);
    return ParseOutputSettings(document);
}

} // namespace settings
