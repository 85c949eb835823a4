// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InputConfig.h"
#include "platform/MotorConfig.h"
#include "platform/OutputConfig.h"
#include "platform/Text.h"
#include "settings/InputSettings.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the rig's settings window edits, without Qt: the texts of the rig's keys as the settings
// file holds them, their problems as the file's reader gives them, and the writes that make the
// file say what the window says and nothing more.
namespace rig {

// Each key of settings::RigKeys(), in its order: the value as the file gives it, "" when absent.
using RigValues = std::vector<std::string>;

std::size_t KeyIndex(const settings::RigKey &key);
// The table's key of `section` by its own spelling; it must be there.
const settings::RigKey &KeyNamed(const char *section, std::string_view name);

// The values of the document's [Uscita], [Motore] and [Ingressi].
RigValues ReadRigValues(const settings::ProfileDocument &document);

// Why the text of one key is refused, in the words the file's problems use ("[Uscita] steplen:
// valore "abc" non valido; ammessi: nanosecondi, da 0 a 1000000"); nothing when it is good or
// empty (the key left out).
std::optional<platform::Text> FieldProblem(const settings::RigKey &key, std::string_view text);

// The sections as the panel would read them from a file with these values.
settings::OutputSettings OutputOf(const RigValues &values);
settings::MotorSettings MotorOf(const RigValues &values);
settings::InputSettings InputOf(const RigValues &values);

// Makes the document hold `after` where it differs from `before`: a changed key on its own line
// (settings::WriteRigValue), a key emptied taken out with its line; every other byte kept.
void WriteRigChanges(settings::ProfileDocument &document, const RigValues &before,
                     const RigValues &after);

// What a ramp means for the panel as it stands: from the starting speed to `topRate` (the
// slider's top) and back.
struct RampFigures
{
    bool ramped = false;
    double topRate = 0;         // steps/s
    double seconds = 0;         // to reach it from the start
    std::int64_t steps = 0;     // taken on the way
    std::int64_t stopSteps = 0; // of a stop from it down to the starting speed
};
RampFigures ComputeRampFigures(const platform::MotorConfig &motor, double topRate);
// The slider's top rate: a step each `delay` units of `unitMicroseconds`; 0 for no delay.
double TopRate(std::int64_t delay, int unitMicroseconds);

// A driver preset's time by its key, in the key's unit: steplen, stepspace, dirsetup, dirhold in
// nanoseconds, risveglio in microseconds; nothing for another key, or a preset name the table
// does not know or "".
std::optional<std::int64_t> PresetTime(std::string_view preset, std::string_view key);

} // namespace rig
