// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MotorSettings.h"

#include "settings/ProfileFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

// Named, not anonymous: the library is built as one unit with [Uscita]'s reader.
namespace motorkeys {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Decimal digits only: no sign, no blank, no unit, no fraction.
std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

constexpr std::int64_t MaxAcceleration = 10'000'000;
constexpr std::int64_t MaxRate = 100'000;
constexpr const char *Accelerations = "passi/s\u00B2, da 1 a 10000000";

// The spellings of "velocità" as for "unità" in [Uscita]: Windows-1252, UTF-8 read as it, and
// without the accent.
constexpr std::array<const char *, 3> StartSpeedKeys = {
    "velocit\u00E0 iniziale", "velocit\u00C3\u00A0 iniziale", "velocita iniziale"};

class Reader
{
public:
    explicit Reader(const SectionLookup &lookup)
        : m_lookup(lookup)
    {}

    std::optional<std::string> value(const char *key) const { return m_lookup(key); }

    void bad(const char *key, const std::string &value, const char *accepted)
    {
        m_problems += std::string("[") + MotorSection + "] " + key + ": valore \"" + value +
                      "\" non valido; ammessi: " + accepted + "\n";
    }

    std::optional<double> number(const char *key, std::int64_t min, std::int64_t max,
                                 const char *accepted)
    {
        const auto text = value(key);
        if (!text)
            return std::nullopt;
        const auto number = wholeNumber(*text);
        if (!number || *number < min || *number > max) {
            bad(key, *text, accepted);
            return std::nullopt;
        }
        return double(*number);
    }

    bool ok() const { return m_problems.empty(); }
    std::string &problems() { return m_problems; }

private:
    const SectionLookup &m_lookup;
    std::string m_problems;
};

} // namespace motorkeys

MotorSettings ParseMotorSettings(const SectionLookup &lookup)
{
    using namespace motorkeys;
    Reader reader(lookup);
    platform::MotorConfig config;

    const auto acceleration = reader.number("accelerazione", 1, MaxAcceleration, Accelerations);
    if (acceleration)
        config.acceleration = *acceleration;
    if (const auto deceleration = reader.number("decelerazione", 1, MaxAcceleration, Accelerations))
        config.deceleration = *deceleration;
    for (const char *key : StartSpeedKeys) {
        if (!reader.value(key))
            continue;
        if (const auto speed = reader.number(key, 0, MaxRate, "passi/s, da 0 a 100000"))
            config.startSpeed = *speed;
        break;
    }
    if (const auto stop = reader.value("arresto")) {
        if (sameText(*stop, "immediato"))
            config.stop = platform::StopMode::Immediate;
        else if (sameText(*stop, "rampa"))
            config.stop = platform::StopMode::Ramp;
        else
            reader.bad("arresto", *stop, "immediato, rampa");
    }
    if (const auto rate = reader.number("frequenza di avvio", 1, MaxRate, "passi/s, da 1 a 100000"))
        config.pullInRate = *rate;
    if (const auto most = reader.number("accelerazione massima", 1, MaxAcceleration, Accelerations))
        config.maxAcceleration = *most;

    // A ramp's other keys without its acceleration would silently do nothing.
    if (!reader.value("accelerazione")) {
        bool rampKey = reader.value("decelerazione") || reader.value("arresto");
        for (const char *key : StartSpeedKeys)
            rampKey = rampKey || reader.value(key);
        if (rampKey)
            reader.problems() += std::string("[") + MotorSection +
                                 "] accelerazione: manca; le altre chiavi della rampa valgono "
                                 "solo con essa; ammessi: " +
                                 Accelerations + "\n";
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
    const ProfileFile ini(path);
    const std::string absent = "\n";
    return ParseMotorSettings([&](const std::string &key) -> std::optional<std::string> {
        std::string text = ini.readString(MotorSection, key, absent);
        if (text == absent)
            return std::nullopt;
        return text;
    });
}

} // namespace settings
