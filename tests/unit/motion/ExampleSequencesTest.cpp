// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/ContinuousMotion.h"
#include "motion/Convert.h"
#include "motion/Instruction.h"
#include "motion/StepperModel.h"
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using testing::IsEmpty;

// The example sequences that the build puts beside the program, loaded as the user loads them
// and run on the simulated loop with the phases of the README's first steps.
namespace {

struct Example
{
    const char *file;
    // "Ripeti ciclo" ticked after the load and unticked at this time, in the third pass.
    std::uint64_t repeatUntil;
    // The steps of each way the shaft turned, in order: forward positive, backward negative.
    // Every new run starts at the 1st phase whatever phase was written last, and a run that ON
    // ends may write one more phase, each run nested in it too on its way out: an interval that
    // ends a run, or nests the next, at the wrong phase shows here as a step more or less, a
    // step the wrong way or a jump.
    std::vector<int> legs;
};

const Example Examples[] = {
    // The shaft ends where it started.
    {"avanti-stop-indietro.txt", 0, {75, -75}},
    {"inverti-senza-fermarsi.txt", 0, {39, -39, 39}},
    // Each pass 24 phases, 48 and 100; the very first write only aligns the rotor.
    {"tre-velocita-ripeti-ciclo.txt", 17'500, {3 * (24 + 48 + 100) - 1}},
};

std::vector<std::string> filesInFolder()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(MORADEL_EXAMPLES))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the shaft did: the steps of each way it turned, and the jumps.
struct Turns
{
    std::vector<int> legs;
    std::uint64_t jumps = 0;
};

Turns turnsOf(const sim::SimPanel &p)
{
    motion::StepperModel motor;
    Turns turns;
    for (const auto &[time, value] : p.writes()) {
        const auto move = motor.apply(std::uint8_t(value), time * 1000);
        const int step = move == motion::StepperModel::Move::Forward    ? 1
                         : move == motion::StepperModel::Move::Backward ? -1
                                                                        : 0;
        if (!step)
            continue;
        if (turns.legs.empty() || (turns.legs.back() > 0) != (step > 0))
            turns.legs.push_back(0);
        turns.legs.back() += step;
    }
    turns.jumps = motor.jumps();
    return turns;
}

// The process's current folder, for as long as this lives.
class InFolder
{
public:
    explicit InFolder(const std::string &folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(m_previous); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    std::filesystem::path m_previous = std::filesystem::current_path();
};

// Delivers a timer's ticks in place of the loop, each at its due time moved by the next of a
// list of offsets in milliseconds (the list repeats), as a busy machine delivers them late, or
// as a run whose phases are late sees them early; never before the moment the timer was armed.
// It looks at the timer once every simulated millisecond, so it notices a new countdown at once.
class OffsetTicks
{
public:
    OffsetTicks(sim::SimLoop &loop, sim::FakeTimer &timer, std::vector<int> offsets)
        : m_loop(loop)
        , m_timer(timer)
        , m_offsets(std::move(offsets))
    {
        m_loop.removeTimer(&m_timer);
        watch();
    }
    OffsetTicks(const OffsetTicks &) = delete;
    OffsetTicks &operator=(const OffsetTicks &) = delete;

private:
    void watch()
    {
        // Planned first: a tick whose handler runs a motion gets the next looks in its pauses.
        m_loop.after(1, [this] { watch(); });
        if (!m_timer.canFire()) {
            m_counting = false;
            return;
        }
        if (!m_counting || m_timer.dueAt() != m_due) {
            m_counting = true;
            m_due = m_timer.dueAt();
            const auto offset = std::int64_t(m_offsets[m_next++ % m_offsets.size()]);
            const auto armed = std::int64_t(m_due - m_timer.interval());
            m_deliverAt = std::uint64_t(std::max(std::int64_t(m_due) + offset, armed + 1));
        }
        if (m_loop.now() < m_deliverAt)
            return;
        m_counting = false;
        m_timer.takeTick();
        m_timer.timeout.fire();
    }

    sim::SimLoop &m_loop;
    sim::FakeTimer &m_timer;
    std::vector<int> m_offsets;
    std::size_t m_next = 0;
    bool m_counting = false;
    std::uint64_t m_due = 0;
    std::uint64_t m_deliverAt = 0;
};

// Loads the example, runs it to its end with the sequence timer's ticks moved by `offsets`
// (none: on time), checks that it finished as it should, and tells what the shaft did.
Turns run(const Example &example, const std::vector<int> &offsets = {0})
{
    support::TempDir folder; // the working sequence file lands here
    const InFolder in(folder.path());
    sim::SimPanel p;
    const OffsetTicks ticks(p.loop, p.Timer1, offsets);
    p.Edit1.setText("01");
    p.Edit2.setText("02");
    p.Edit3.setText("04");
    p.Edit4.setText("08");
    // Built piece by piece: GCC 12 warns falsely about a chain of string additions.
    std::string path = MORADEL_EXAMPLES;
    path += '/';
    path += example.file;
    p.OpenDialog1.answers.push_back(path);
    p.loop.click(p.BitBtn5);
    EXPECT_THAT(p.loop.errors, IsEmpty());

    // Each line an instruction as written: no keyword mistyped into an idle line, no delay that
    // a run cannot pause on.
    for (const auto &line : p.Memo1.lines()) {
        SCOPED_TRACE(line);
        const auto instruction = motion::ParseInstruction(line);
        EXPECT_NE(instruction.kind, motion::InstructionKind::Idle);
        if (instruction.kind != motion::InstructionKind::Inverti) {
            EXPECT_GT(motion::IntervalMilliseconds(instruction.intervalText), 0u);
        }
        if (instruction.kind == motion::InstructionKind::Start) {
            EXPECT_GE(motion::StrToInt(instruction.delayText), 1);
        }
    }

    bool stillRepeating = false;
    if (example.repeatUntil) {
        p.loop.tick(p.CheckBox3);
        p.loop.at(example.repeatUntil, [&] {
            stillRepeating = p.CheckBox1.checked() && p.Memo1.lineCount() > 0;
            p.loop.untick(p.CheckBox3);
        });
    }
    p.loop.at(0, [&] { p.loop.click(p.BitBtn7); });
    p.loop.runUntil(30'000);

    EXPECT_THAT(p.loop.errors, IsEmpty());
    // Finished: the memo empty, the motor off, no run left, the direction as it began.
    EXPECT_EQ(p.Memo1.lineCount(), 0);
    EXPECT_TRUE(p.abil.checked());
    EXPECT_FALSE(p.Timer1.enabled());
    EXPECT_FALSE(p.CheckBox1.checked());
    EXPECT_EQ(p.motor.continuous().depth(), 0);
    EXPECT_FALSE(p.CheckBox2.checked());
    EXPECT_EQ(stillRepeating, example.repeatUntil != 0);
    return turnsOf(p);
}

} // namespace

TEST(ExampleSequences, TheFolderHoldsTheExamplesTested)
{
    std::vector<std::string> tested;
    for (const auto &example : Examples)
        tested.emplace_back(example.file);
    EXPECT_EQ(filesInFolder(), tested);
}

TEST(ExampleSequences, EachRunsToItsEndWithoutAnError)
{
    for (const auto &example : Examples) {
        SCOPED_TRACE(example.file);
        const Turns turns = run(example);
        EXPECT_EQ(turns.legs, example.legs);
        EXPECT_EQ(turns.jumps, 0u);
    }
}

// A tick comes late when the machine is busy, and early as the motor's phases see it when a run
// was held up. Each interval lies in the middle of the times that give the same steps: for a run
// that ON ends, the write of its 4th phase (a tick anywhere in its 3rd or 4th phase ends it on
// the 4th); for a run that a START line nests into, the middle of its 4th phase, the START after
// an INVERTI line included. So a tick up to 15 ms either way costs no step.
TEST(ExampleSequences, TicksUpTo15MsEarlyOrLateCostNoStep)
{
    std::vector<std::vector<int>> patterns = {
        {-15}, {15}, {-15, 15}, {15, -15}, {-15, -15, 15, 15}, {15, 15, -15, -15},
    };
    // And some at random, each tick anywhere from 15 ms early to 15 ms late.
    std::uint64_t state = 0x6d6f7261'64656c00;
    for (int n = 0; n < 16; ++n) {
        std::vector<int> offsets;
        for (int i = 0; i < 40; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            offsets.push_back(int((state >> 33) % 31) - 15);
        }
        patterns.push_back(offsets);
    }
    for (const auto &example : Examples) {
        SCOPED_TRACE(example.file);
        for (const auto &offsets : patterns) {
            SCOPED_TRACE(testing::PrintToString(offsets));
            const Turns turns = run(example, offsets);
            EXPECT_EQ(turns.legs, example.legs);
            EXPECT_EQ(turns.jumps, 0u);
        }
    }
}
