// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/PhaseOutput.h"
#include "motion/StepDirModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using motion::PhaseOutput;
using motion::StepDirModel;
using platform::OutputConfig;
using platform::OutputMode;

namespace {

constexpr std::int32_t Port = 0x378;

// A port on a simulated clock in nanoseconds that is late as a busy machine is: each write takes
// its time, and every write and wait may return later still, now and then much later.
struct LatePort final : motion::OutputPort
{
    // The clock only moves forward, so issued <= effect <= returned. Measuring from one write's
    // return to the next one's issue therefore gives a lower bound on the time between their
    // effects.
    struct Write
    {
        std::int32_t port;
        std::int32_t width;
        std::int32_t value;
        std::int64_t issued;   // when it was asked for
        std::int64_t returned; // when it returned
        std::int64_t effect;   // when it reached the lines, in between
    };

    // A lateness of 0 gives an exact clock, on which a test can compare times for equality; the
    // seed makes a late run repeatable.
    explicit LatePort(unsigned seed, std::int64_t maxLateNs)
        : m_random(seed)
        , m_maxLate(maxLateNs)
    {}

    // A write costs 150 ns plus any lateness. Its effect is drawn from the whole span, both ends
    // included: the + 1 lets the draw reach the moment of return.
    void write(std::int32_t port, std::int32_t width, std::int32_t value) override
    {
        const std::int64_t issued = t;
        t += 150 + late();
        const std::int64_t effect =
            issued + std::int64_t(m_random() % std::uint64_t(t - issued + 1));
        writes.push_back({port, width, value, issued, t, effect});
    }
    // On a late port, reading the clock itself costs up to 29 ns. On an exact one it costs
    // nothing, so code that polled now() without calling waitUntil would wait forever.
    std::int64_t now() override
    {
        t += m_maxLate > 0 ? std::int64_t(m_random() % 30) : 0;
        return t;
    }
    // A deadline already past does not turn the clock back, but the call still counts as a wait
    // and may still return late.
    void waitUntil(std::int64_t deadline) override
    {
        ++waits;
        t = std::max(t, deadline) + late();
    }

    // A pause of the panel between phases.
    void pause(std::int64_t ns) { t += ns + late(); }

    // With a limit of 3000, nine calls in ten add up to 2,999 ns and the tenth up to 59,999 ns.
    // The early return for 0 also keeps the modulo from dividing by zero.
    std::int64_t late()
    {
        if (m_maxLate == 0)
            return 0;
        // One in ten much later: the thread was preempted.
        if (m_random() % 10 == 0)
            return std::int64_t(m_random() % std::uint64_t(m_maxLate * 20));
        return std::int64_t(m_random() % std::uint64_t(m_maxLate));
    }

    std::int64_t t = 1'000'000'000;
    std::vector<Write> writes;
    int waits = 0;

private:
    std::mt19937_64 m_random;
    std::int64_t m_maxLate;
};

// STEP is bit 0 (0x01) and DIR bit 1 (0x02); `enable` is a bit number too, or NoLine for a driver
// without that line.
OutputConfig stepDir(int enable, bool activeLow, platform::StepDirTiming timing)
{
    OutputConfig config;
    config.mode = OutputMode::StepDir;
    config.lines = {0, 1, enable, activeLow};
    config.timing = timing;
    return config;
}

const platform::StepDirTiming A4988{1000, 1000, 200, 200, 1'000'000};
const platform::StepDirTiming Drv8825{2000, 2000, 700, 700, 1'700'000};
// Its four short intervals all differ, so taking one for another can show up; the two timings
// above have equal pairs that would hide it.
const platform::StepDirTiming Slow{5000, 7000, 3000, 4000, 2'000'000};

// What the panel does, one letter an act: F a phase forward, B a phase backward, R rest (where
// the panel writes 0), P another port for the next phases, and a pause of `pauseNs` after each
// phase (0: phases back to back, as nested runs and "+" with "Tempo ritardo" 0 write them).
struct Script
{
    const char *what;
    std::string acts;
    std::int64_t pauseNs;
};

// Acts are chosen to cross the awkward moments: a turn with no pause to absorb the hold and
// set-up, two rests in a row, a rest before a turn, and a return to a port used earlier.
const Script Scripts[] = {
    {"forward", std::string(50, 'F'), 200'000},
    {"reversed", std::string(50, 'B'), 200'000},
    {"\"Inverti moto\" mid-run", std::string(12, 'F') + std::string(12, 'B') + "FFFF", 1'000'000},
    {"the direction turned at every phase, back to back", "FBFBFBFBBFFBBBFFFB", 0},
    {"back to back", std::string(40, 'F'), 0},
    {"STOP, then on again", "FFFFRFFFFRRBBBBR", 100'000},
    {"STOP mid-run and the other way after it", "FFFRBBBRFR", 300'000},
    {"another port mid-run", "FFFFPFFFFPBBBB", 200'000},
};

// Every interval from the moment the write before it returned to the moment the next was asked
// for, which bounds the time between the two reaching the lines.
void expectIntervalsKept(const OutputConfig &config, const std::vector<LatePort::Write> &writes)
{
    const platform::StepDirTiming &t = config.timing;
    const int stepBit = 1 << config.lines.step;
    const int dirBit = 1 << config.lines.dir;
    const bool hasEnable = config.lines.enable != platform::NoLine;
    const int enableBit = hasEnable ? 1 << config.lines.enable : 0;
    // Without an enable line the driver counts as always on. With D2 active low, 0x02 has the bit
    // clear and is enabled, while 0x06 has it set and is disabled.
    const auto active = [&](std::int32_t value) {
        return !hasEnable || (((value & enableBit) != 0) != config.lines.enableActiveLow);
    };
    // Far enough in the past that any minimum interval is met, yet only a quarter of the type's
    // range, so that subtracting it from a time does not overflow.
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::min() / 4;
    std::int64_t rose = Never;
    std::int64_t fell = Never;
    std::int64_t dirChanged = Never;
    std::int64_t enabled = Never;
    // No real value is compared with this: lastPort starts at -1 as well, which sends the first
    // write through the new-port branch, where `before` is set.
    std::int32_t before = -1; // unknown
    std::int32_t lastPort = -1;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const LatePort::Write &w = writes[i];
        SCOPED_TRACE(testing::Message() << "write " << i << ": " << std::hex << w.value);
        EXPECT_EQ(w.value & ~(stepBit | dirBit | enableBit), 0) << "a line that is no output";
        if (w.port != lastPort) {
            // Another port's lines are unknown: its first write leaves STEP low and sets DIR.
            EXPECT_EQ(w.value & stepBit, 0);
            before = -1;
            lastPort = w.port;
            // As DIR may have changed with this write, the set-up is counted from it. The STEP
            // edges are forgotten because they belong to the other port's line.
            dirChanged = w.returned;
            rose = fell = Never;
            if (hasEnable && active(w.value))
                enabled = w.returned;
            before = w.value;
            continue;
        }
        const bool stepRises = (w.value & stepBit) && !(before & stepBit);
        const bool stepFalls = !(w.value & stepBit) && (before & stepBit);
        const bool dirChanges = (w.value & dirBit) != (before & dirBit);
        // Only STEP must stay still while DIR changes. The enable may change in the same write, as
        // in 0x06 to 0x00 when a rest is followed by the other direction.
        if (dirChanges) {
            EXPECT_FALSE(w.value & stepBit) << "DIR changes only while STEP is low";
            EXPECT_FALSE(stepRises || stepFalls) << "DIR in a write of its own";
            EXPECT_GE(w.issued - fell, t.dirHoldNs) << "dirhold";
        }
        if (stepRises) {
            EXPECT_GE(w.issued - fell, t.stepLowNs) << "stepspace";
            EXPECT_GE(w.issued - dirChanged, t.dirSetupNs) << "dirsetup";
            EXPECT_TRUE(active(w.value)) << "a step while disabled";
            if (hasEnable) {
                EXPECT_GE(w.issued - enabled, t.wakeNs) << "risveglio";
            }
        }
        if (stepFalls) {
            EXPECT_GE(w.issued - rose, t.stepHighNs) << "steplen";
        }
        // Only the passage from disabled to enabled starts the wake-up; later writes that keep the
        // driver enabled do not restart it. These updates follow the checks, so each interval is
        // measured from an earlier write.
        if (hasEnable && active(w.value) && !active(before))
            enabled = w.returned;
        if (stepRises)
            rose = w.returned;
        if (stepFalls)
            fell = w.returned;
        if (dirChanges)
            dirChanged = w.returned;
        before = w.value;
    }
}

} // namespace

TEST(PhaseOutput, FasiAndMezziPassiWriteThePatternAndRestWritesZero)
{
    for (const OutputMode mode : {OutputMode::Phases, OutputMode::HalfSteps}) {
        OutputConfig config;
        config.mode = mode;
        LatePort port(1, 0);
        PhaseOutput output(config, port);
        // In these two modes the pattern goes out as given, even -1 with width 2, and the
        // direction flag leaves no mark on the value.
        output.writePhase(Port, 0, 0x09, true);
        output.writePhase(Port, 2, -1, false);
        output.writeRest(0x278, 1);
        ASSERT_EQ(port.writes.size(), 3u);
        EXPECT_EQ(port.writes[0].value, 0x09);
        EXPECT_EQ(port.writes[1].value, -1);
        EXPECT_EQ(port.writes[1].width, 2);
        EXPECT_EQ(port.writes[2].value, 0);
        EXPECT_EQ(port.writes[2].port, 0x278);
        EXPECT_EQ(port.waits, 0) << "nothing is held";
    }
}

TEST(PhaseOutput, AStepIsDirAndEnableThenThePulseAndRestLetsTheDriverGo)
{
    // On time, writes taking 150 ns: the exact writes and when they are asked for.
    struct Case
    {
        const char *what;
        OutputConfig config;
        std::string acts;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        // STEP D0, DIR D1, enable D2 active low.
        {"a step forward from the start", stepDir(2, true, A4988), "F", {0x02, 0x03, 0x02}},
        {"two steps: the second needs no set-up",
         stepDir(2, true, A4988),
         "FF",
         {0x02, 0x03, 0x02, 0x03, 0x02}},
        {"the other way: DIR first, in a write of its own",
         stepDir(2, true, A4988),
         "FB",
         {0x02, 0x03, 0x02, 0x00, 0x01, 0x00}},
        {"rest: STEP low, disabled, DIR kept; the next step enables first",
         stepDir(2, true, A4988),
         "FRF",
         {0x02, 0x03, 0x02, 0x06, 0x02, 0x03, 0x02}},
        {"rest, then the other way: DIR and the enable in one write",
         stepDir(2, true, A4988),
         "FRB",
         {0x02, 0x03, 0x02, 0x06, 0x00, 0x01, 0x00}},
        {"an active-high enable",
         stepDir(2, false, A4988),
         "BRB",
         {0x04, 0x05, 0x04, 0x00, 0x04, 0x05, 0x04}},
        {"no enable: rest is STEP low alone",
         stepDir(platform::NoLine, true, Drv8825),
         "FRFB",
         {0x02, 0x03, 0x02, 0x02, 0x03, 0x02, 0x00, 0x01, 0x00}},
        {"rest before any step: DIR low, disabled",
         stepDir(2, true, A4988),
         "RF",
         {0x04, 0x02, 0x03, 0x02}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        LatePort port(1, 0);
        PhaseOutput output(k.config, port);
        // The pattern 0x55 must not reach the port: in STEP/DIR mode a phase counts only as one
        // step in the given direction.
        for (const char act : k.acts) {
            if (act == 'R')
                output.writeRest(Port, 0);
            else
                output.writePhase(Port, 0, 0x55, act == 'F');
            port.pause(500'000);
        }
        std::vector<std::int32_t> values;
        for (const auto &w : port.writes)
            values.push_back(w.value);
        EXPECT_EQ(values, k.values);
        expectIntervalsKept(k.config, port.writes);
    }

    // The times themselves, on time: the wake-up (longer than the set-up), high, DIR's hold, the
    // space (longer than the set-up that it contains), high.
    LatePort port(1, 0);
    // The phases follow each other without a pause, so the gaps are the output's own waits. After
    // STEP falls, DIR waits 200 ns and its write takes 150, which leaves 650 of the 1000 ns low
    // time; the 200 ns set-up fits inside that.
    PhaseOutput output(stepDir(2, true, A4988), port);
    output.writePhase(Port, 0, 0, true);
    output.writePhase(Port, 0, 0, false);
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < port.writes.size(); ++i)
        gaps.push_back(port.writes[i].issued - port.writes[i - 1].returned);
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{1'000'000, 1000, 200, 650, 1000}));
}

TEST(PhaseOutput, ALateThreadOnlyLengthensTheIntervalsAndNoStepGoesAstray)
{
    // The configs vary what could be assumed by mistake: no enable line, an active-high enable on
    // the top bit, and STEP and DIR moved away from bits 0 and 1 with the default timing.
    const OutputConfig configs[] = {
        stepDir(2, true, A4988),
        stepDir(platform::NoLine, true, Drv8825),
        stepDir(7, false, Slow),
        [] {
            OutputConfig c = stepDir(3, true, {});
            c.lines.step = 6;
            c.lines.dir = 5;
            return c;
        }(),
    };
    for (std::size_t c = 0; c < std::size(configs); ++c) {
        const OutputConfig &config = configs[c];
        for (const Script &script : Scripts) {
            for (unsigned seed = 1; seed <= 20; ++seed) {
                SCOPED_TRACE(testing::Message()
                             << "config " << c << ", " << script.what << ", seed " << seed);
                // Usual delays already exceed the shortest intervals, so a deadline is often past
                // by the time it is looked at.
                LatePort port(seed, 3000);
                PhaseOutput output(config, port);
                std::int32_t address = Port;
                std::int64_t intended = 0;
                std::int64_t phases = 0;
                for (const char act : script.acts) {
                    if (act == 'R') {
                        output.writeRest(address, 0);
                    } else if (act == 'P') {
                        // Nothing is written here; the new address is first used by the next
                        // phase, whose lines the output must then set up afresh.
                        address = address == Port ? 0x278 : Port;
                    } else {
                        output.writePhase(address, 0, 0x0F, act == 'F');
                        intended += act == 'F' ? 1 : -1;
                        ++phases;
                    }
                    port.pause(script.pauseNs);
                }
                expectIntervalsKept(config, port.writes);

                // A driver on each port, reading the lines when the writes reach them.
                StepDirModel drivers[2] = {StepDirModel(config), StepDirModel(config)};
                // The models get the moment of effect, not of issue, so they see the intervals as
                // a driver on the wires would.
                for (const auto &w : port.writes)
                    drivers[w.port == Port ? 0 : 1].apply(std::uint8_t(w.value), w.effect);
                // Each model sees only its own port, so the two are added. Position alone could
                // hide a lost step forward and a lost one backward that cancel out; the count of
                // steps compared next would not.
                const std::int64_t position = drivers[0].position() + drivers[1].position();
                EXPECT_EQ(position, intended) << "rogue steps";
                EXPECT_EQ(drivers[0].steps() + drivers[1].steps(), std::uint64_t(phases));
                EXPECT_EQ(drivers[0].faults().total() + drivers[1].faults().total(), 0u);
                if (HasFailure())
                    return;
            }
        }
    }
}

// The first write leaves 0x03 on the port, which read as STEP/DIR lines would be STEP already
// high. The new config must not build on it: the phase starts again with 0x02, then pulses 0x03
// and 0x02. Going back to the default config, rest is a plain 0.
TEST(PhaseOutput, ANewConfigTakesTheLinesAsUnknown)
{
    LatePort port(1, 0);
    PhaseOutput output(OutputConfig{}, port);
    output.writePhase(Port, 0, 0x03, true);
    output.setConfig(stepDir(2, true, A4988));
    output.writePhase(Port, 0, 0x03, true);
    output.setConfig(OutputConfig{});
    output.writeRest(Port, 0);
    std::vector<std::int32_t> values;
    for (const auto &w : port.writes)
        values.push_back(w.value);
    EXPECT_EQ(values, (std::vector<std::int32_t>{0x03, 0x02, 0x03, 0x02, 0x00}));
}

TEST(PhaseOutput, InvertiMotoFlipsDirAndRestKeepsIt)
{
    LatePort port(3, 0);
    const OutputConfig config = stepDir(2, true, A4988);
    PhaseOutput output(config, port);
    // Reads bit 1, the DIR line, of the last write, so at least one write must have been made
    // before it is called.
    const auto dir = [&port] { return (port.writes.back().value >> 1) & 1; };
    output.writePhase(Port, 0, 0, true);
    EXPECT_EQ(dir(), 1);
    output.writeRest(Port, 0);
    EXPECT_EQ(dir(), 1);
    output.writePhase(Port, 0, 0, false);
    EXPECT_EQ(dir(), 0);
    output.writeRest(Port, 0);
    EXPECT_EQ(dir(), 0);
    // Only the active-low enable is high: the driver is off, STEP is low and DIR still points
    // backward. After a forward phase the rest would be 0x06.
    EXPECT_EQ(port.writes.back().value, 0x04);
}
