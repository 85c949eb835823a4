// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/OutputTiming.h"

#include "motion/PhaseCycle.h"
#include "settings/OutputSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

namespace outputtiming {

namespace {

// Drives a phase output through test runs and turns the timestamped writes that result into
// interval statistics. The directions from plannedDirections go to stepBackToBack and again to
// checkStepDir, which compares them with the steps a model of the driver took; runPaced is the
// counterpart of periods. Both analyses walk the writes once, comparing each data byte with the
// one before, starting from all lines low, so the writes must be in time order. Nothing is kept
// between calls.
constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::min() / 4;

// A line number outside 0 to 7 reads as low, which also keeps the shift in range.
bool bit(std::uint8_t data, int line)
{
    return line >= 0 && line < 8 && ((data >> line) & 1) != 0;
}

} // namespace

// Takes its own copy, so sorting leaves the caller's order alone. No values give a count of 0 and
// all figures 0.
Spread spread(std::vector<std::int64_t> values)
{
    Spread out;
    out.count = values.size();
    if (values.empty())
        return out;
    std::sort(values.begin(), values.end());
    // Nearest rank, so a figure is always a measured value: with 5 values p50 has rank ceil(2.5) =
    // 3, values[2], and p99 has rank 5, the maximum.
    const auto at = [&values](double p) {
        const auto index = std::size_t(std::ceil(p * double(values.size())));
        return values[std::min(index == 0 ? 0 : index - 1, values.size() - 1)];
    };
    out.min = values.front();
    out.p50 = at(0.50);
    out.p99 = at(0.99);
    out.max = values.back();
    return out;
}

StepDirFigures checkStepDir(const platform::OutputConfig &config,
                            const std::vector<LineWrite> &writes, const std::vector<int> &planned)
{
    const platform::StepDirLines &lines = config.lines;
    motion::StepDirModel model(config);
    std::vector<std::int64_t> high, low, setup, hold, wake, period;
    std::vector<int> taken;
    std::uint8_t data = 0;
    std::int64_t rose = Never, fell = Never, dirChanged = Never, enabled = Never;
    // These two flags make a DIR change or an enable count once, at the first rise after it, and
    // not again at later rises.
    bool dirSinceRise = false;
    bool enabledSinceRise = false;
    for (const LineWrite &write : writes) {
        // Both are read before apply, since a step or an enable shows only as a difference in the
        // model across this write.
        const std::uint64_t stepsBefore = model.steps();
        const bool wasEnabled = model.enabled();
        model.apply(write.data, write.ns);
        if (model.enabled() && !wasEnabled) {
            enabled = write.ns;
            enabledSinceRise = true;
        }
        // DIR is handled before STEP, so one write that changes DIR and raises STEP records a
        // setup of 0 instead of missing it.
        if (bit(write.data, lines.dir) != bit(data, lines.dir)) {
            if (fell != Never)
                hold.push_back(write.ns - fell);
            dirChanged = write.ns;
            dirSinceRise = true;
        }
        const bool stepWas = bit(data, lines.step);
        const bool stepIs = bit(write.data, lines.step);
        if (stepIs && !stepWas) {
            if (fell != Never)
                low.push_back(write.ns - fell);
            if (rose != Never)
                period.push_back(write.ns - rose);
            if (dirSinceRise && dirChanged != Never)
                setup.push_back(write.ns - dirChanged);
            if (enabledSinceRise && enabled != Never && lines.enable != platform::NoLine)
                wake.push_back(write.ns - enabled);
            dirSinceRise = false;
            enabledSinceRise = false;
            rose = write.ns;
        } else if (stepWas && !stepIs) {
            // rose is always set here: data starts at 0, so a fall can only follow a recorded
            // rise.
            high.push_back(write.ns - rose);
            fell = write.ns;
        }
        if (model.steps() != stepsBefore)
            taken.push_back(model.lastDirection());
        data = write.data;
    }
    StepDirFigures out;
    out.faults = model.faults();
    out.steps = model.steps();
    out.position = model.position();
    // Steps are paired by index, then the difference in length is added: taken 1, 1, -1 against
    // planned 1, -1, -1, 1 gives one mismatch and one missing, so rogue is 2.
    const std::size_t both = std::min(taken.size(), planned.size());
    for (std::size_t i = 0; i < both; ++i)
        out.rogue += taken[i] != planned[i] ? 1 : 0;
    out.rogue += std::max(taken.size(), planned.size()) - both;
    out.high = spread(high);
    out.low = spread(low);
    out.setup = spread(setup);
    out.hold = spread(hold);
    out.wake = spread(wake);
    out.period = spread(period);
    return out;
}

// Repeats a pattern of 900 steps, cut off at the requested length: 1000 steps are 400 forward, 400
// back, 100 alternating and 100 forward. A whole pattern sums to zero.
std::vector<int> plannedDirections(std::size_t steps)
{
    std::vector<int> planned;
    planned.reserve(steps);
    while (planned.size() < steps) {
        for (int i = 0; i < 400 && planned.size() < steps; ++i)
            planned.push_back(1);
        for (int i = 0; i < 400 && planned.size() < steps; ++i)
            planned.push_back(-1);
        for (int i = 0; i < 100 && planned.size() < steps; ++i)
            planned.push_back(i % 2 == 0 ? 1 : -1);
    }
    return planned;
}

// The rest comes before the step with index restAt; an index past the end leaves only the final
// rest.
void stepBackToBack(motion::PhaseOutput &output, std::int32_t port, const std::vector<int> &planned,
                    std::size_t restAt)
{
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (i == restAt)
            output.writeRest(port, 0);
        output.writePhase(port, 0, 0, planned[i] > 0);
    }
    output.writeRest(port, 0);
}

void runPaced(motion::PhaseOutput &output, platform::UnitPauseGrid &grid, std::int32_t port,
              std::int64_t units, std::size_t phases)
{
    const platform::OutputMode mode = output.mode();
    const int perCycle = motion::phasesPerCycle(mode);
    for (std::size_t k = 0; k < phases; ++k) {
        // The remainder is taken before narrowing to int, so a long run cannot overflow the phase
        // number.
        const int phase = motion::phaseOfCycle(mode, int(k % std::size_t(perCycle)), false);
        output.writePhase(port, 0, motion::phasePattern(mode, WavePatterns, phase), true);
        grid.pauseBegins();
        for (std::int64_t unit = 0; unit < units; ++unit)
            grid.sleepUnit();
        grid.pauseEnds();
    }
    output.writeRest(port, 0);
}

PeriodFigures periods(const platform::OutputConfig &config, const std::vector<LineWrite> &writes,
                      std::int64_t nominalNs)
{
    std::vector<std::int64_t> starts;
    std::uint8_t data = 0;
    const bool stepDir = config.mode == platform::OutputMode::StepDir;
    for (const LineWrite &write : writes) {
        // Outside step/dir mode each nonzero write starts a period, even one repeating the
        // previous value; the zero writes do not.
        if (stepDir ? bit(write.data, config.lines.step) && !bit(data, config.lines.step)
                    : write.data != 0)
            starts.push_back(write.ns);
        data = write.data;
    }
    constexpr std::size_t Settle = 5;
    PeriodFigures out;
    std::vector<std::int64_t> deviation;
    std::int64_t sum = 0;
    out.shortest = std::numeric_limits<std::int64_t>::max();
    // The first period used is starts[6] - starts[5], so at least 7 starts are needed for one
    // figure.
    for (std::size_t i = Settle + 1; i < starts.size(); ++i) {
        const std::int64_t period = starts[i] - starts[i - 1];
        sum += period;
        out.shortest = std::min(out.shortest, period);
        deviation.push_back(std::abs(period - nominalNs));
    }
    out.count = deviation.size();
    if (out.count == 0) {
        out.shortest = 0;
        return out;
    }
    // Signed, so early and late periods cancel here but not in deviation: 1010 and 1030 against a
    // nominal 1000 give +2 percent, with deviations 10 and 30. nominalNs is a divisor and must not
    // be zero.
    out.meanErrorPercent =
        (double(sum) / double(out.count) - double(nominalNs)) / double(nominalNs) * 100.0;
    out.deviation = spread(deviation);
    return out;
}

platform::OutputConfig stepDirRig(const std::string &driver)
{
    std::map<std::string, std::string> section = {
        {"modo", "step/dir"}, {"step", "D0"}, {"dir", "D1"}, {"enable", "D2"}};
    // For "default" the key stays absent, so the parser applies its own defaults.
    if (driver != "default")
        section["driver"] = driver;
    const settings::OutputSettings read =
        settings::ParseOutputSettings([&section](const std::string &key) {
            const auto found = section.find(key);
            return found == section.end() ? std::nullopt : std::optional(found->second);
        });
    // Any reported problem ends the process, so no figures are taken on a rig other than the one
    // asked for.
    if (!read.problems.empty())
        std::abort();
    return read.config;
}

platform::OutputConfig phaseRig(platform::OutputMode mode)
{
    platform::OutputConfig config;
    config.mode = mode;
    return config;
}

const char *modeName(platform::OutputMode mode)
{
    switch (mode) {
    case platform::OutputMode::Phases:
        return "fasi";
    case platform::OutputMode::HalfSteps:
        return "mezzi passi";
    case platform::OutputMode::StepDir:
        return "step/dir";
    }
    // Reached only by a value outside the listed modes.
    return "?";
}

} // namespace outputtiming
