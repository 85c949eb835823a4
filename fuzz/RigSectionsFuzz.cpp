// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the rig's sections ([Uscita], [Motore]) and their key table. Input: a settings
// file's bytes. Every problem names its key (or the broken header it is about); no value outside
// its key's range is ever applied, and a section with a problem applies nothing; a section that
// parses saves back byte for byte, keeps its meaning through a save of the panel's six keys, and
// takes every value of its keys' ranges that is written into it.
#include "fuzz/FuzzSupport.h"
#include "platform/FileIO.h"
#include "settings/InputSettings.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"
#include "settings/SectionReader.h"
#include "settings/Settings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using settings::ProfileDocument;
using settings::RigKey;

// The names a file's section gives its keys, in the panel's characters.
std::set<std::string> keyNamesOf(const ProfileDocument &document, const char *section)
{
    // A missing section gives an empty set. Names pass through KeyNameFromFile so that they can be
    // compared with those in the problem lines.
    std::set<std::string> names;
    if (const auto entries = document.section(section, true)) {
        for (const ProfileDocument::Entry &entry : *entries)
            names.insert(settings::KeyNameFromFile(entry.name));
    }
    return names;
}

template<typename Detail>
void checkProblemsNameTheirKeys(const ProfileDocument &document, const char *section,
                                const std::vector<platform::Text> &lines, Detail detail)
{
    const std::set<std::string> names = keyNamesOf(document, section);
    std::set<std::string> headers;
    // The headers are converted from the file's Windows-1252 to UTF-8, the form in which the
    // problem lines are expected to name them.
    for (const ProfileDocument::Line &line : document.brokenHeaders(true))
        headers.insert(platform::Windows1252ToUtf8(line.text));
    for (const platform::Text &line : lines) {
        // Guards the two reads of args below, since a failed check does not return.
        fuzz::check(line.args.size() >= 2 && line.args[0].isName() && line.args[1].isName(),
                    "a problem names what it is about", detail);
        const std::string &first = line.args[0].name;
        const std::string &named = line.args[1].name;
        // The first name decides the kind of problem: the section's own name means one of its
        // keys, anything else means a broken header, whose text is then the second name.
        if (first == section) {
            const bool fileKey = names.count(named) != 0;
            const RigKey *tableKey = settings::FindRigKey(section, named);
            // A key that the file does not hold may be named as well, but only in the exact
            // spelling of the key table.
            fuzz::check(fileKey || (tableKey && named == tableKey->key),
                        "a problem names a key of its section", detail);
            fuzz::check(line.italian().rfind("[" + first + "] " + named + ": ", 0) == 0,
                        "a problem starts with its section and key", detail);
        } else {
            fuzz::check(headers.count(named) != 0, "a problem names its broken header", detail);
        }
    }
}

// Both bounds are included. NaN fails both comparisons, so it is never within a range.
bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

template<typename Detail>
void checkRanges(const settings::OutputSettings &output, const settings::MotorSettings &motor,
                 Detail detail)
{
    const platform::OutputConfig &o = output.config;
    // Any problem line requires the refusal, and either of the two requires a configuration equal
    // to the default one. The range checks below run in that case too, so the defaults must
    // satisfy them as well.
    if (output.refusesMotion || !output.lines.empty())
        fuzz::check(output.refusesMotion && o == platform::OutputConfig{},
                    "a wrong [Uscita] applies nothing", detail);
    const auto line = [](int l) { return l == platform::NoLine || (l >= 0 && l <= 7); };
    fuzz::check(line(o.lines.step) && line(o.lines.dir) && line(o.lines.enable),
                "lines are D0 to D7", detail);
    // NoLine may be shared by several signals; a real line may not. Testing a alone is enough,
    // because if only b is NoLine the two differ anyway.
    const auto distinct = [](int a, int b) { return a == platform::NoLine || a != b; };
    fuzz::check(distinct(o.lines.step, o.lines.dir) && distinct(o.lines.enable, o.lines.step) &&
                    distinct(o.lines.enable, o.lines.dir),
                "each line once", detail);
    // The upper bound is one millisecond; the wake-up time below may reach 100 milliseconds.
    for (const std::int64_t ns :
         {o.timing.stepHighNs, o.timing.stepLowNs, o.timing.dirSetupNs, o.timing.dirHoldNs})
        fuzz::check(ns >= 0 && ns <= 1'000'000, "a time in its range", detail);
    fuzz::check(o.timing.wakeNs >= 0 && o.timing.wakeNs <= 100'000'000, "the wake-up in range",
                detail);
    fuzz::check(o.stepsPerTurn >= 1 && o.stepsPerTurn <= 1'000'000, "steps per turn in range",
                detail);
    fuzz::check(o.unitMicroseconds >= 100 && o.unitMicroseconds <= 1000, "the unit in range",
                detail);

    const platform::MotorConfig &m = motor.config;
    if (motor.refusesMotion || !motor.lines.empty())
        fuzz::check(motor.refusesMotion && m == platform::MotorConfig{},
                    "a wrong [Motore] applies nothing", detail);
    // Zero is accepted beside the range itself: with bounds 1 and 1e7, 0 and 1 pass while 0.5
    // fails.
    const auto optional = [](double v, double low, double high) {
        return v == 0 || within(v, low, high);
    };
    fuzz::check(optional(m.acceleration, 1, 1e7) && optional(m.deceleration, 1, 1e7) &&
                    optional(m.maxAcceleration, 1, 1e7),
                "accelerations in range", detail);
    fuzz::check(within(m.startSpeed, 0, 1e5) && optional(m.pullInRate, 1, 1e5), "rates in range",
                detail);
    // Without a ramp, a deceleration, a start speed or a stop mode other than Immediate must not
    // reach the configuration.
    fuzz::check(m.ramped() || (m.deceleration == 0 && m.startSpeed == 0 &&
                               m.stop == platform::StopMode::Immediate),
                "no ramp's key without the ramp", detail);
}

std::vector<std::pair<std::string, std::string>> entriesOf(const ProfileDocument &document,
                                                           const char *section)
{
    // Unlike keyNamesOf, this keeps values, order and repeated keys, so comparing two lists also
    // finds a moved or doubled entry. A missing section and an empty one look the same.
    std::vector<std::pair<std::string, std::string>> out;
    if (const auto entries = document.section(section, true)) {
        for (const ProfileDocument::Entry &entry : *entries)
            out.emplace_back(entry.name, entry.value);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const ProfileDocument document(bytes);
    const auto detail = [&] { return "the file:\n" + fuzz::escaped(bytes); };

    const settings::OutputSettings output = settings::ParseOutputSettings(document);
    const settings::MotorSettings motor = settings::ParseMotorSettings(document);
    checkProblemsNameTheirKeys(document, settings::OutputSection, output.lines, detail);
    checkProblemsNameTheirKeys(document, settings::MotorSection, motor.lines, detail);
    const settings::InputSettings inputs = settings::ParseInputSettings(document);
    checkProblemsNameTheirKeys(document, settings::InputSection, inputs.lines, detail);
    // Stricter than the checks for the other two sections: here the refusal must be set exactly
    // when there are problem lines, not merely whenever there are some.
    fuzz::check(inputs.report().empty() == inputs.lines.empty() &&
                    inputs.refusesMotion == !inputs.lines.empty() &&
                    (inputs.lines.empty() || !inputs.config.any()),
                "a wrong [Ingressi] wires no switch and refuses motion", detail);
    checkRanges(output, motor, detail);
    fuzz::check(output.report(true).empty() == output.lines.empty() &&
                    motor.report(true).empty() == motor.lines.empty(),
                "a report exactly when there are problems", detail);

    // The panel's save keeps the rig's sections and what they mean.
    ProfileDocument saved = document;
    // Writes back the settings just read from the same document, as a save without any change
    // would. It works on a copy, because the original is still needed for the comparisons.
    settings::ApplySettings(saved, settings::SettingsOf(document));
    for (const char *section :
         {settings::OutputSection, settings::MotorSection, settings::InputSection})
        fuzz::check(entriesOf(saved, section) == entriesOf(document, section),
                    "a save of the six keys keeps the rig's sections", detail);
    // Equal entries are not enough, so both sections are parsed again: the configurations must be
    // equal and the number of problems the same.
    const settings::OutputSettings outputAfter = settings::ParseOutputSettings(saved);
    const settings::MotorSettings motorAfter = settings::ParseMotorSettings(saved);
    fuzz::check(outputAfter.config == output.config && motorAfter.config == motor.config &&
                    outputAfter.lines.size() == output.lines.size() &&
                    motorAfter.lines.size() == motor.lines.size(),
                "a save of the six keys keeps what the rig's sections mean", detail);

    // A section that parses saves back byte for byte, and takes the values of its keys' ranges.
    for (const char *section :
         {settings::OutputSection, settings::MotorSection, settings::InputSection}) {
        // This compares pointers, not text. It works because the loop runs over the very constants
        // named here.
        const bool good = section == settings::OutputSection  ? output.lines.empty()
                          : section == settings::MotorSection ? motor.lines.empty()
                                                              : inputs.lines.empty();
        // A section with problems makes no promise about being written back, so it is skipped. One
        // that yields no problem lines goes on, whether or not the file has it.
        if (!good)
            continue;
        const settings::RigSection read = settings::ReadRigSection(document, section);
        ProfileDocument back = document;
        // Each key gets the value that was just read from it, so every write should leave the text
        // as it was. The check covers the whole file, which also finds damage outside the section.
        for (const auto &[key, found] : read.keys)
            settings::WriteRigValue(back, *key, found.value);
        fuzz::check(back.bytes() == bytes, "a section that parses saves back byte for byte",
                    detail);

        // One pass writes every numeric key's lower bound, the other every upper bound, so the
        // bounds must be accepted together and not just one at a time.
        for (const bool high : {false, true}) {
            ProfileDocument written = document;
            for (const RigKey &key : settings::RigKeysOf(section)) {
                // Choice and Line keys keep what the file gives them. Writing one bound into all
                // the Line keys would put several signals on the same line, which checkRanges does
                // not allow.
                if (key.kind != settings::RigKeyKind::Choice &&
                    key.kind != settings::RigKeyKind::Line)
                    settings::WriteRigValue(written, key, std::to_string(high ? key.max : key.min));
            }
            // The written document goes through the parser of its own section; the other two
            // sections are not looked at.
            const auto lines = section == settings::OutputSection
                                   ? settings::ParseOutputSettings(written).lines.size()
                               : section == settings::MotorSection
                                   ? settings::ParseMotorSettings(written).lines.size()
                                   : settings::ParseInputSettings(written).lines.size();
            // The message shows the input and the written document, since the failure may depend
            // on what the file held before.
            fuzz::check(lines == 0, "a section takes the bounds of its keys' ranges",
                        [&] { return detail() + "\nwritten:\n" + fuzz::escaped(written.bytes()); });
            if (section == settings::OutputSection) {
                const platform::OutputConfig c = settings::ParseOutputSettings(written).config;
                // No problem lines would also be the result if the values were ignored, so some
                // are read back from the configuration. The high pass expects a unit of 1000, the
                // low pass 100.
                fuzz::check(c.unitMicroseconds == (high ? 1000 : 100) &&
                                c.stepsPerTurn == (high ? 1'000'000 : 1) &&
                                c.timing.stepHighNs == (high ? 1'000'000 : 0),
                            "the written values apply", detail);
            } else if (section == settings::MotorSection) {
                const platform::MotorConfig c = settings::ParseMotorSettings(written).config;
                // Exact comparison of doubles is fine here: 1, 1e5 and 1e7 are whole numbers that
                // a double holds exactly. The high start speed comes with a high acceleration in
                // the same pass, so it is not a ramp setting without a ramp.
                fuzz::check(c.acceleration == (high ? 1e7 : 1) && c.startSpeed == (high ? 1e5 : 0),
                            "the written values apply", detail);
            } else {
                const platform::InputConfig c = settings::ParseInputSettings(written).config;
                // The upper bound of homeTravel is the largest 32-bit signed number. The lower
                // bounds differ: debounceMs goes down to 0, while homeSpeed and homeTravel stop at
                // 1.
                fuzz::check(c.debounceMs == (high ? 1000 : 0) && c.homeSpeed == (high ? 1e5 : 1) &&
                                c.homeTravel == (high ? 2'147'483'647 : 1),
                            "the written values apply", detail);
            }
        }
    }
    return 0;
}
