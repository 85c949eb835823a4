// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/InputSettings.h"

#include <optional>
#include <string>
#include <utility>

namespace settings {

namespace {

void readInputKeys(SectionReader &reader, const std::string &name,
                   platform::InputConfig::Input &input)
{
    if (const auto line = reader.choice(name))
        input.bit = 3 + int(*line);
    // LevelChoices: basso, alto.
    if (const auto level = reader.choice(name + " attivo"))
        input.activeHigh = *level == 1;
}

InputSettings parseInputs(const KeySource &source, std::vector<platform::Text> names)
{
    SectionReader reader(source, InputSection);
    platform::InputConfig config;
    readInputKeys(reader, "finecorsa avanti", config.forwardLimit);
    readInputKeys(reader, "finecorsa indietro", config.backwardLimit);
    readInputKeys(reader, "home", config.home);
    readInputKeys(reader, "emergenza", config.emergency);
    if (const auto ms = reader.number("antirimbalzo"))
        config.debounceMs = int(*ms);
    if (const auto way = reader.choice("home verso"))
        config.homeForward = *way == 0;
    if (const auto speed = reader.number("velocit\u00E0 home"))
        config.homeSpeed = double(*speed);
    if (const auto steps = reader.number("ritorno home"))
        config.homeBackoff = *steps;
    if (const auto steps = reader.number("corsa home"))
        config.homeTravel = *steps;

    std::vector<platform::Text> lines = reader.problems();
    lines.insert(lines.end(), names.begin(), names.end());
    if (lines.empty())
        return {config, {}, false, {}};
    InputSettings wrong{platform::InputConfig{}, std::move(lines), true, {}};
    wrong.problems = wrong.report().italian();
    return wrong;
}

} // namespace

platform::Text InputSettings::report() const
{
    return SectionReport(InputSection, lines, MotionRefusedClosing());
}

InputSettings ParseInputSettings(const SectionLookup &lookup)
{
    return parseInputs(KeysOfLookup(lookup), {});
}

InputSettings ParseInputSettings(const ProfileDocument &document)
{
    const RigSection section = ReadRigSection(document, InputSection);
    return parseInputs(KeysOfSection(section), section.problems);
}

} // namespace settings
