// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rig/RigModel.h"

#include "motion/Ramp.h"
#include "platform/AsciiText.h"
#include "settings/SectionReader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rig {

using settings::RigKey;
using settings::RigKeys;

// The index is the distance from the table's first entry, so `key` must be a reference into
// RigKeys() itself; a copy of an entry would give a meaningless number.
std::size_t KeyIndex(const RigKey &key)
{
    return std::size_t(&key - RigKeys().data());
}

const RigKey &KeyNamed(const char *section, std::string_view name)
{
    return settings::SectionReader::key(section, name);
}

RigValues ReadRigValues(const settings::ProfileDocument &document)
{
    RigValues values(RigKeys().size());
    for (const char *section :
         {settings::OutputSection, settings::MotorSection, settings::InputSection}) {
        const settings::RigSection read = settings::ReadRigSection(document, section);
        for (const auto &[key, found] : read.keys) {
            std::string &value = values[KeyIndex(*key)];
            // The first line of a key wins, as the reader takes it.
            if (value.empty())
                value = found.value;
        }
    }
    return values;
}

namespace {

// The returned lookup keeps a reference to `values`, so it must be used while they live; the
// callers below hand it straight to a parser.
settings::SectionLookup lookupOf(const RigValues &values, const char *section)
{
    return [&values, section](const std::string &spelling) -> std::optional<std::string> {
        const RigKey *key = settings::FindRigKey(section, spelling);
        // An unknown spelling and an emptied key both count as absent, as if the file had no such
        // line.
        if (!key || values[KeyIndex(*key)].empty())
            return std::nullopt;
        return values[KeyIndex(*key)];
    };
}

} // namespace

// Puts the text before the file's own reader, behind a lookup that answers for this one key, so a
// field is refused on the same grounds as a line of the file.
std::optional<platform::Text> FieldProblem(const RigKey &key, std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::string value(text);
    settings::SectionReader reader(
        [&key, &value](const RigKey &asked) -> std::optional<settings::FoundKey> {
            // Keys are compared by address, so `key` has to be the table's own entry here too.
            if (&asked != &key)
                return std::nullopt;
            return settings::FoundKey{key.key, value, 0};
        },
        key.section);
    switch (key.kind) {
    case settings::RigKeyKind::Choice:
        reader.choice(key.key);
        break;
    case settings::RigKeyKind::Line:
        // Takes "d" or "D" and one digit from 0 to 7: "D3" passes, "d8" and "d10" are refused.
        if (!(value.size() == 2 && platform::AsciiLower(value[0]) == 'd' && value[1] >= '0' &&
              value[1] <= '7'))
            reader.bad(key, *reader.value(key));
        break;
    default:
        reader.number(key.key);
        break;
    }
    if (reader.ok())
        return std::nullopt;
    return reader.problems().front();
}

settings::OutputSettings OutputOf(const RigValues &values)
{
    return settings::ParseOutputSettings(lookupOf(values, settings::OutputSection));
}

settings::MotorSettings MotorOf(const RigValues &values)
{
    return settings::ParseMotorSettings(lookupOf(values, settings::MotorSection));
}

settings::InputSettings InputOf(const RigValues &values)
{
    return settings::ParseInputSettings(lookupOf(values, settings::InputSection));
}

namespace {

// Takes out the document's line `number` (from 1), its line break with it.
void removeLine(settings::ProfileDocument &document, std::size_t number)
{
    const std::string &bytes = document.bytes();
    std::size_t begin = 0;
    for (std::size_t line = 1; begin < bytes.size(); ++line) {
        std::size_t next = begin;
        while (next < bytes.size() && bytes[next] != '\r' && bytes[next] != '\n')
            ++next;
        if (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n')
            ++next;
        if (line == number) {
            // The document is rebuilt whole from an edited copy; the offsets belong to the old
            // bytes, so the walk ends here.
            std::string kept = bytes;
            kept.erase(begin, next - begin);
            document = settings::ProfileDocument(std::move(kept));
            return;
        }
        begin = next;
    }
}

} // namespace

void WriteRigChanges(settings::ProfileDocument &document, const RigValues &before,
                     const RigValues &after)
{
    for (const RigKey &key : RigKeys()) {
        const std::size_t index = KeyIndex(key);
        if (before[index] == after[index])
            continue;
        if (!after[index].empty()) {
            settings::WriteRigValue(document, key, after[index]);
            continue;
        }
        // Every line of the key goes, so that no second line takes the first one's place.
        for (;;) {
            // Read again on each pass, because taking out a line shifts the numbers of those after
            // it.
            const settings::RigSection read = settings::ReadRigSection(document, key.section);
            const auto found =
                std::find_if(read.keys.begin(), read.keys.end(),
                             [&key](const auto &entry) { return entry.first == &key; });
            if (found == read.keys.end() || found->second.line == 0)
                break;
            removeLine(document, found->second.line);
        }
    }
}

double TopRate(std::int64_t delay, int unitMicroseconds)
{
    if (delay <= 0 || unitMicroseconds <= 0)
        return 0;
    // The product is taken in double, so a large delay does not overflow: 5 units of 100 µs are
    // 500 µs a step, 2000 steps/s.
    return 1e6 / (double(delay) * double(unitMicroseconds));
}

RampFigures ComputeRampFigures(const platform::MotorConfig &motor, double topRate)
{
    RampFigures figures;
    figures.topRate = topRate;
    // A top rate at or below the starting speed needs no ramp: the time and the step counts stay
    // 0.
    figures.ramped = motor.ramped() && topRate > motor.startSpeed;
    if (!figures.ramped)
        return figures;
    const double v0 = motor.startSpeed;
    const double deceleration = motor.deceleration > 0 ? motor.deceleration : motor.acceleration;
    // Step by step through the panel's own ramp while that stays short; the closed form of
    // constant acceleration for the ramps too long to walk.
    constexpr std::int64_t MaxWalked = 200'000;
    // From v² = v0² + 2as: 200 to 1000 steps/s at 400 steps/s² takes (1,000,000 − 40,000) / 800 =
    // 1200 steps, and (1000 − 200) / 400 = 2 s.
    const double closedSteps = (topRate * topRate - v0 * v0) / (2 * motor.acceleration);
    const double closedStop = (topRate * topRate - v0 * v0) / (2 * deceleration);
    if (closedSteps + closedStop > double(MaxWalked)) {
        figures.seconds = (topRate - v0) / motor.acceleration;
        figures.steps = std::int64_t(std::ceil(closedSteps));
        figures.stopSteps = std::int64_t(std::ceil(closedStop));
        return figures;
    }
    motion::Ramp ramp(motor);
    ramp.start(topRate);
    while (!ramp.reached() && figures.steps < MaxWalked) {
        figures.seconds += ramp.nextInterval();
        ++figures.steps;
    }
    // The same ramp is turned round from the rate it reached, so this has to follow the first
    // walk. The stop's intervals are dropped: its steps are counted, not its time.
    ramp.slowDown();
    while (!ramp.reached() && figures.stopSteps < MaxWalked) {
        ramp.nextInterval();
        ++figures.stopSteps;
    }
    return figures;
}

std::optional<std::int64_t> PresetTime(std::string_view preset, std::string_view key)
{
    for (const settings::DriverPreset &p : settings::DriverPresets()) {
        if (!platform::EqualsIgnoringAsciiCase(p.name, preset))
            continue;
        if (key == "steplen")
            return p.timing.stepHighNs;
        if (key == "stepspace")
            return p.timing.stepLowNs;
        if (key == "dirsetup")
            return p.timing.dirSetupNs;
        if (key == "dirhold")
            return p.timing.dirHoldNs;
        // Nanoseconds to whole microseconds, the fraction dropped: 1500 gives 1.
        if (key == "risveglio")
            return p.timing.wakeNs / 1000;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace rig
