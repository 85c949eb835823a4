// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MotorSettings.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

namespace {

constexpr std::int64_t MaxAcceleration = 10'000'000;
constexpr std::int64_t MaxRate = 100'000;
constexpr const char *Accelerations = "passi/s\u00B2, da 1 a 10000000";

// The spellings of "velocità" as for "unità" in [Uscita]: Windows-1252, UTF-8 read as it, and
// without the accent.
constexpr std::array<const char *, 3> StartSpeedKeys = {
    "velocit\u00E0 iniziale", "velocit\u00C3\u00A0 iniziale", "velocita iniziale"};

} // namespace

MotorSettings ParseMotorSettings(const SectionLookup &lookup)
{
    SectionReader reader(lookup, MotorSection);
    platform::MotorConfig config;

    const auto acceleration = reader.number("accelerazione", 1, MaxAcceleration, Accelerations);
    if (acceleration)
        config.acceleration = double(*acceleration);
    if (const auto deceleration = reader.number("decelerazione", 1, MaxAcceleration, Accelerations))
        config.deceleration = double(*deceleration);
    for (const char *key : StartSpeedKeys) {
        if (!reader.value(key))
            continue;
        if (const auto speed = reader.number(key, 0, MaxRate, "passi/s, da 0 a 100000"))
            config.startSpeed = double(*speed);
        break;
    }
    if (const auto stop = reader.value("arresto")) {
        if (platform::EqualsIgnoringAsciiCase(*stop, "immediato"))
            config.stop = platform::StopMode::Immediate;
        else if (platform::EqualsIgnoringAsciiCase(*stop, "rampa"))
            config.stop = platform::StopMode::Ramp;
        else
            reader.bad("arresto", *stop, "immediato, rampa");
    }
    if (const auto rate = reader.number("frequenza di avvio", 1, MaxRate, "passi/s, da 1 a 100000"))
        config.pullInRate = double(*rate);
    if (const auto most = reader.number("accelerazione massima", 1, MaxAcceleration, Accelerations))
        config.maxAcceleration = double(*most);

    // A ramp's other keys without its acceleration would silently do nothing.
    if (!reader.value("accelerazione")) {
        bool rampKey = reader.value("decelerazione") || reader.value("arresto");
        for (const char *key : StartSpeedKeys)
            rampKey = rampKey || reader.value(key);
        if (rampKey)
            reader.report("accelerazione",
                          std::string("manca; le altre chiavi della rampa valgono solo con essa; "
                                      "ammessi: ") +
                              Accelerations);
    }
    if (config.deceleration == 0)
        config.deceleration = config.acceleration;

    if (reader.ok())
        return {config, {}};
    return {platform::MotorConfig{},
            reader.problems() + "Le impostazioni di [" + MotorSection +
                "] non sono applicate: il motore parte e si ferma senza rampa."};
}

MotorSettings LoadMotorSettings(const std::string &path)
{
    return ParseMotorSettings(SectionOfFile(path, MotorSection));
}

} // namespace settings
