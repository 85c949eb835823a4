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
    // Which ways the shaft turned, in order: F forward, B backward. Every new run starts at the
    // 1st phase whatever phase was written last, so an interval that ends a run, or nests the
    // next, at the wrong phase shows here as a step the wrong way or as a 180° jump.
    const char *turns;
};

const Example Examples[] = {
    {"avanti-stop-indietro.txt", 0, "FB"},
    {"inverti-senza-fermarsi.txt", 0, "FBF"},
    {"tre-velocita-ripeti-ciclo.txt", 17'500, "F"},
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

// The ways the shaft turned, each change of way once, and the jumps.
struct Turns
{
    std::string ways;
    std::uint64_t jumps;
};

Turns turnsOf(const sim::SimPanel &p)
{
    motion::StepperModel motor;
    std::string ways;
    for (const auto &[time, value] : p.writes()) {
        const auto move = motor.apply(std::uint8_t(value), time * 1000);
        const char way = move == motion::StepperModel::Move::Forward    ? 'F'
                         : move == motion::StepperModel::Move::Backward ? 'B'
                                                                        : 0;
        if (way && (ways.empty() || ways.back() != way))
            ways += way;
    }
    return {ways, motor.jumps()};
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
        support::TempDir folder; // the working sequence file lands here
        const InFolder in(folder.path());
        sim::SimPanel p;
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
        ASSERT_THAT(p.loop.errors, IsEmpty());

        // Each line an instruction as written: no keyword mistyped into an idle line, no
        // delay that a run cannot pause on.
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
        p.loop.runUntil(60'000);

        EXPECT_THAT(p.loop.errors, IsEmpty());
        // Finished: the memo empty, the motor off, no run left, the direction as it began.
        EXPECT_EQ(p.Memo1.lineCount(), 0);
        EXPECT_TRUE(p.abil.checked());
        EXPECT_FALSE(p.Timer1.enabled());
        EXPECT_FALSE(p.CheckBox1.checked());
        EXPECT_EQ(p.motor.continuous().depth(), 0);
        EXPECT_FALSE(p.CheckBox2.checked());
        EXPECT_EQ(stillRepeating, example.repeatUntil != 0);

        const Turns turns = turnsOf(p);
        EXPECT_EQ(turns.ways, example.turns);
        EXPECT_EQ(turns.jumps, 0u);
    }
}
