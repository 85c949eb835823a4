// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MotorSettings.h"

#include "settings/ProfileFile.h"

#include <optional>
#include <utility>

namespace settings {

namespace {

MotorSettings parse(const KeySource &source, std::vector<platform::Text> names)
{
    SectionReader reader(source, MotorSection);
    platform::MotorConfig config;

    if (const auto acceleration = reader.number("accelerazione"))
        config.acceleration = double(*acceleration);
    if (const auto deceleration = reader.number("decelerazione"))
        config.deceleration = double(*deceleration);
    if (const auto speed = reader.number("velocit\u00E0 iniziale"))
        config.startSpeed = double(*speed);
    constexpr platform::StopMode Stops[] = {platform::StopMode::Immediate,
                                            platform::StopMode::Ramp};
    if (const auto stop = reader.choice("arresto"))
        config.stop = Stops[*stop];
    if (const auto rate = reader.number("frequenza di avvio"))
        config.pullInRate = double(*rate);
    if (const auto most = reader.number("accelerazione massima"))
        config.maxAcceleration = double(*most);

    // A ramp's other keys without its acceleration would silently do nothing.
    if (!reader.value("accelerazione") &&
        (reader.value("decelerazione") || reader.value("arresto") ||
         reader.value("velocit\u00E0 iniziale")))
        reader.missingForRamp(reader.key("accelerazione"));
    if (config.deceleration == 0)
        config.deceleration = config.acceleration;

    std::vector<platform::Text> lines = reader.problems();
    lines.insert(lines.end(), names.begin(), names.end());
    if (lines.empty())
        return {config, {}, false, {}};
    MotorSettings wrong{platform::MotorConfig{}, std::move(lines), true, {}};
    wrong.problems = wrong.report(false).italian();
    return wrong;
}

} // namespace

platform::Text MotorSettings::report(bool motionRefused) const
{
    return SectionReport(MotorSection, lines,
                         motionRefused
                             ? MotionRefusedClosing()
                             : MORADEL_TEXT("RigSettings",
                                            "Le impostazioni di [%1] non sono applicate: il "
                                            "motore parte e si ferma senza rampa."));
}

MotorSettings ParseMotorSettings(const SectionLookup &lookup)
{
    return parse(KeysOfLookup(lookup), {});
}

MotorSettings ParseMotorSettings(const ProfileDocument &document)
{
    const RigSection section = ReadRigSection(document, MotorSection);
    return parse(KeysOfSection(section), section.problems);
}

MotorSettings LoadMotorSettings(const std::string &path)
{
    ProfileDocument document;
    ReadProfileDocument(path, document);
    return ParseMotorSettings(document);
}

} // namespace settings
