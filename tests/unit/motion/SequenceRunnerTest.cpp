// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/SequenceRunner.h"
#include "motion/ContinuousMotion.h"
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using motion::Colour;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
using Lines = std::vector<std::string>;

constexpr Colour Red = Colour::Red;
constexpr Colour Lime = Colour::Lime;

// What the runner's state is made of, as the window shows it.
struct State
{
    Lines memo;
    bool on;
    bool inverti;
    bool abil;
    bool timer1;
    std::uint32_t interval1;
    bool timer2;
    Colour indicator;
    int runs;
    bool operator==(const State &) const = default;
};

void PrintTo(const State &s, std::ostream *out)
{
    *out << "memo {";
    for (const auto &line : s.memo)
        *out << " \"" << line << "\"";
    *out << " } ON " << s.on << " Inverti " << s.inverti << " abil " << s.abil << " Timer1 "
         << s.timer1 << "/" << s.interval1 << " Timer2 " << s.timer2 << " "
         << (s.indicator == Red ? "red" : "lime") << " runs " << s.runs;
}

State stateOf(sim::SimPanel &p)
{
    return {p.Memo1.lines(),    p.CheckBox1.checked(), p.CheckBox2.checked(),
            p.abil.checked(),   p.Timer1.enabled(),    p.Timer1.interval(),
            p.Timer2.enabled(), p.Shape1.colour(),     p.motor.continuous().depth()};
}

// The lines of the worked example.
const char *const Example =
    "STOP 1000\r\nSTART 3000 20\r\nINVERTI\r\nSTART 3000 20\r\nSTOP 500\r\n";

// A run's phase writes, every `delay` ms from `from`: `count` of them, from the `first` place of
// the order (0 to 3).
void addPhases(Writes &writes, std::uint64_t from, std::uint64_t delay, int count, bool reversed,
               int first = 0)
{
    static const std::uint32_t phases[] = {1, 2, 4, 8};
    for (int k = 0; k < count; ++k) {
        const int place = (first + k) % 4;
        writes.emplace_back(from + std::uint64_t(k) * delay, phases[reversed ? 3 - place : place]);
    }
}

// A panel in a folder of its own (the working sequence file lies in the current folder), with
// the phases 01 02 04 08, "Avvia" and "Ferma" enabled as a load leaves them.
struct Rig
{
    Rig()
    {
        std::filesystem::current_path(folder.path());
        p.Edit1.setText("01");
        p.Edit2.setText("02");
        p.Edit3.setText("04");
        p.Edit4.setText("08");
        p.BitBtn7.setEnabled(true);
        p.BitBtn8.setEnabled(true);
    }
    ~Rig() { std::filesystem::current_path(previous); }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    void at(std::uint64_t time, std::function<void(sim::SimPanel &)> action)
    {
        p.loop.at(time, [this, action = std::move(action)] { action(p); });
    }
    void click(std::uint64_t time, sim::FakeButton sim::SimPanel::*button)
    {
        at(time, [button](sim::SimPanel &q) { q.loop.click(q.*button); });
    }
    void avvia(std::uint64_t time) { click(time, &sim::SimPanel::BitBtn7); }
    void ferma(std::uint64_t time) { click(time, &sim::SimPanel::BitBtn8); }
    // Takes the state at each of these times, once the messages due then have been delivered.
    void watch(std::initializer_list<std::uint64_t> times)
    {
        for (const std::uint64_t time : times)
            p.loop.at(time, [this, time] { states[time] = stateOf(p); });
    }
    std::string workingFile() const { return folder.file(motion::WorkingSequenceFile); }

    support::TempDir folder;
    std::filesystem::path previous = std::filesystem::current_path();
    sim::SimPanel p;
    std::map<std::uint64_t, State> states;
};

class Sequence : public testing::Test, public Rig
{};

} // namespace

TEST_F(Sequence, WorkedExample)
{
    p.Memo1.setText(Example);
    avvia(0);
    watch({1, 1001, 1501, 2001, 4001, 4011, 4511, 7011, 7021, 7511});
    p.loop.runUntil(20'000);

    const Lines all = {"STOP 1000", "START 3000 20", "INVERTI", "START 3000 20", "STOP 500"};
    const Lines from2(all.begin() + 1, all.end()), from3(all.begin() + 2, all.end()),
        from4(all.begin() + 3, all.end()), from5(all.begin() + 4, all.end());
    const std::map<std::uint64_t, State> expected = {
        // Step 1: ON already unticked, so UnCheckON does not run.
        {1, {all, false, false, true, true, 1000, false, Red, 0}},
        // Step 2: R1 turns the motor, the indicator blinks.
        {1001, {from2, true, false, true, true, 3000, true, Red, 1}},
        {1501, {from2, true, false, true, true, 3000, true, Lime, 1}},
        {2001, {from2, true, false, true, true, 3000, true, Red, 1}},
        // Step 3: steady red while R1 goes on.
        {4001, {from3, true, true, true, true, 10, false, Red, 1}},
        // Step 4: R2 inside the tick, R1 suspended.
        {4011, {from4, true, true, true, true, 3000, true, Red, 2}},
        {4511, {from4, true, true, true, true, 3000, true, Lime, 2}},
        // Step 5 and 6: R2 has ended, R1 finishes its pause.
        {7011, {from5, false, true, true, true, 500, false, Red, 1}},
        {7021, {from5, false, true, true, true, 500, false, Red, 0}},
        // Step 7: over; Timer1 keeps its interval.
        {7511, {{}, false, true, true, false, 500, false, Red, 0}},
    };
    EXPECT_EQ(states, expected);

    Writes writes;
    addPhases(writes, 1000, 20, 151, false); // R1: 1000 .. 4000, the 4000 one a 3rd phase
    addPhases(writes, 4010, 20, 150, true);  // R2, reversed, up to the pause after its 2nd write
    writes.emplace_back(7010, 0);            // the STOP line
    writes.emplace_back(7010, 2);            // R2's 3rd phase after the pause
    writes.emplace_back(7020, 8);            // R1's 4th phase after the pause
    EXPECT_EQ(p.writes(), writes);
    EXPECT_FALSE(p.BitBtn1.enabled());
    EXPECT_THAT(p.loop.errors, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(workingFile()));
}

TEST_F(Sequence, WorkedExampleRepeatsWithRipetiCiclo)
{
    p.Memo1.setText(Example);
    p.loop.tick(p.CheckBox3);
    EXPECT_EQ(support::readFile(workingFile()), Example);
    avvia(0);
    watch({7511, 8511, 11511, 11521, 15021});
    ferma(16'000);
    p.loop.runUntil(30'000);

    const Lines all = {"STOP 1000", "START 3000 20", "INVERTI", "START 3000 20", "STOP 500"};
    const Lines from2(all.begin() + 1, all.end()), from4(all.begin() + 3, all.end());
    const std::map<std::uint64_t, State> expected = {
        // The pass ends: the file is reloaded and its first line executed at once.
        {7511, {all, false, true, true, true, 1000, false, Red, 0}},
        // Inverti moto is still ticked: the second pass turns the motor in reverse first...
        {8511, {from2, true, true, true, true, 3000, true, Red, 1}},
        {11511, {Lines(all.begin() + 2, all.end()), true, false, true, true, 10, false, Red, 1}},
        // ... and line 3 turns it back.
        {11521, {from4, true, false, true, true, 3000, true, Red, 2}},
        {15021, {all, false, false, true, true, 1000, false, Red, 0}},
    };
    EXPECT_EQ(states, expected);

    const Writes writes = p.writes();
    auto writeAt = [&](std::uint64_t time) {
        for (const auto &[t, value] : writes)
            if (t == time)
                return value;
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(writeAt(8510), 8u);  // second pass, line 2: reversed
    EXPECT_EQ(writeAt(11520), 1u); // line 4: normal again
    // "Ferma" at 16 000, during the third pass's STOP 1000: nothing moves after it.
    EXPECT_LT(writes.back().first, 15'000u);
    EXPECT_FALSE(p.abil.checked());
    EXPECT_FALSE(p.Timer1.enabled());
    EXPECT_EQ(p.Memo1.lines(), all);
    EXPECT_THAT(p.loop.errors, IsEmpty());
}

TEST_F(Sequence, StartAsFirstLineTurnsTheMotorUntilOnIsUnticked)
{
    p.Memo1.setText("START 5000 20\r\nSTOP 2000\r\n");
    avvia(0);
    at(8010, [](sim::SimPanel &q) { q.loop.untick(q.CheckBox1); });
    watch({1, 7999, 8021, 13'019, 13'021, 15'021});
    p.loop.runUntil(30'000);

    const Lines both = {"START 5000 20", "STOP 2000"};
    const std::map<std::uint64_t, State> expected = {
        // Timer1 stays disabled while the run goes on; the indicator blinks.
        {1, {both, true, false, true, false, 5000, true, Red, 1}},
        {7999, {both, true, false, true, false, 5000, true, Lime, 1}},
        // The run has ended at 8020: only now does the interval start.
        {8021, {both, false, false, true, true, 5000, true, Red, 0}},
        {13'019, {both, false, false, true, true, 5000, true, Red, 0}},
        {13'021, {{"STOP 2000"}, false, false, true, true, 2000, false, Red, 0}},
        {15'021, {{}, false, false, true, false, 2000, false, Red, 0}},
    };
    EXPECT_EQ(states, expected);
    Writes writes;
    addPhases(writes, 0, 20, 401, false); // up to 8000, a 1st phase
    writes.emplace_back(8010, 0);
    writes.emplace_back(8020, 2);
    EXPECT_EQ(p.writes(), writes);
}

TEST_F(Sequence, StartAsFirstLineEndedByFermaLeavesTimer1TickingIdly)
{
    p.Memo1.setText("START 5000 20\r\nSTOP 2000\r\n");
    avvia(0);
    ferma(7530); // the indicator is lime
    // Avvia again, with Timer1 running since 7540: the START line gets its tick inside its run.
    avvia(20'000);
    watch({7541, 19'999, 22'541});
    p.loop.runUntil(40'000);

    const Lines both = {"START 5000 20", "STOP 2000"};
    const std::map<std::uint64_t, State> expected = {
        {7541, {both, false, false, false, true, 5000, false, Lime, 0}},
        // Two ticks have found abil unticked and done nothing.
        {19'999, {both, false, false, false, true, 5000, false, Lime, 0}},
        {22'541, {{"STOP 2000"}, false, false, true, true, 2000, false, Red, 0}},
    };
    EXPECT_EQ(states, expected);
    EXPECT_EQ(p.Timer1.ticks, 4); // 12 540, 17 540, 22 540, 24 540
    Writes writes;
    addPhases(writes, 0, 20, 377, false); // up to 7520, a 1st phase
    writes.emplace_back(7530, 0);
    writes.emplace_back(7540, 2);
    addPhases(writes, 20'000, 20, 127, false); // up to 22 520, a 3rd phase
    writes.emplace_back(22'540, 0);
    writes.emplace_back(22'540, 8);
    EXPECT_EQ(p.writes(), writes);
    EXPECT_THAT(p.Memo1.lines(), IsEmpty());
    EXPECT_FALSE(p.Timer1.enabled());
}

TEST(SequenceFailures, EndTheHandlerWhereTheyHappen)
{
    const struct
    {
        const char *name;
        const char *memo;
        std::function<void(Rig &)> actions; // besides "Avvia" at 0
        std::uint64_t checkAt;
        State expected;
        const char *error;
        Writes writes;
    } rows[] = {
        {"START interval from a tick: halted, ON ticked, blinking",
         "STOP 100\r\nSTART x 20\r\nSTOP 100\r\n",
         nullptr,
         1001,
         {{"START x 20", "STOP 100"}, true, false, true, false, 100, true, Lime, 0},
         "'x' is not a valid integer value",
         {}},
        {"START interval from Avvia: no run starts, blinking until Ferma",
         "START x 20\r\n",
         [](Rig &r) { r.ferma(1200); },
         1201,
         {{"START x 20"}, false, false, false, false, 1000, false, Red, 0},
         "'x' is not a valid integer value",
         {{1200, 0}}},
        {"STOP number from a tick: halted",
         "STOP 100\r\nSTOP x\r\n",
         nullptr,
         1000,
         {{"STOP x"}, false, false, true, false, 100, false, Red, 0},
         "'x' is not a valid integer value",
         {}},
        {"STOP number from a tick inside a START line's run: the runs end, and the tick that "
         "started them enables Timer1 again, whose next tick goes on with the next line",
         "STOP 100\r\nSTART 200 10\r\nSTOP x\r\nSTOP 100\r\n",
         nullptr,
         1000,
         {{}, false, false, true, false, 100, false, Red, 0},
         "'x' is not a valid integer value",
         {{300, 0}}},
        {"STOP number from Avvia: Timer1 not enabled",
         "STOP x\r\n",
         nullptr,
         1,
         {{"STOP x"}, false, false, true, false, 1000, false, Red, 0},
         "'x' is not a valid integer value",
         {}},
        {"UnCheckON fails on a STOP line: the line ends there, the run ends, the tick that "
         "started it goes on",
         "STOP 100\r\nSTART 200 10\r\nSTOP 50\r\n",
         [](Rig &r) { r.at(150, [](sim::SimPanel &q) { q.loop.type(q.ePort, "ZZ"); }); },
         1000,
         {{}, false, false, true, false, 200, false, Red, 0},
         "'$ZZ' is not a valid integer value",
         {}},
        {"UnCheckON fails in Ferma: the timers stay as they were, their ticks do nothing",
         "STOP 100\r\nSTART 1000 10\r\n",
         [](Rig &r) {
             r.at(150, [](sim::SimPanel &q) { q.loop.type(q.ePort, "ZZ"); });
             r.ferma(300);
         },
         1501,
         {{"START 1000 10"}, false, false, false, true, 1000, true, Red, 0},
         "'$ZZ' is not a valid integer value",
         {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Rig r;
        r.p.Memo1.setText(row.memo);
        r.avvia(0);
        if (row.actions)
            row.actions(r);
        r.watch({row.checkAt});
        r.p.loop.runUntil(3000);
        EXPECT_EQ(r.states[row.checkAt], row.expected);
        EXPECT_THAT(r.p.loop.errors, ElementsAre(row.error));
        // The motion of a line before the failing one: 10 ms phases from 100 to 290.
        Writes writes;
        if (std::string(row.memo).find("START 200 10") != std::string::npos ||
            std::string(row.memo).find("START 1000 10") != std::string::npos)
            addPhases(writes, 100, 10, 20, false);
        writes.insert(writes.end(), row.writes.begin(), row.writes.end());
        EXPECT_EQ(r.p.writes(), writes);
    }
}

TEST_F(Sequence, FailingTickHoldsTheRunWhileItsReportIsOpenAndTheIndicatorBlinksOn)
{
    p.loop.errorBoxOpenMs = 2000;
    p.Memo1.setText("STOP 100\r\nSTART 200 10\r\nSTART x 30\r\n");
    avvia(0);
    ferma(3000);
    p.loop.runUntil(5000);

    EXPECT_THAT(p.loop.errors, ElementsAre("'x' is not a valid integer value"));
    // 800, 1300, 1800 inside the box; 2300, 2800 after it.
    EXPECT_EQ(p.Timer2.ticks, 5);
    // The run waits in its pause from 300 to 2300, then goes on with the new delay.
    Writes writes;
    addPhases(writes, 100, 10, 20, false);
    addPhases(writes, 2300, 30, 24, false);
    writes.emplace_back(3000, 0);
    EXPECT_EQ(p.writes(), writes);
    EXPECT_EQ(p.Memo1.lines(), Lines{"START x 30"});
}

TEST_F(Sequence, WorkingFileMissingAtARepeatLeavesTheMotionOn)
{
    p.Memo1.setText("STOP 100\r\nSTART 200 10\r\n");
    p.loop.tick(p.CheckBox3);
    avvia(0);
    at(150, [this](sim::SimPanel &) { std::filesystem::remove(workingFile()); });
    watch({999});
    at(1000, [](sim::SimPanel &q) { q.loop.untick(q.CheckBox1); });
    p.loop.runUntil(5000);

    EXPECT_THAT(p.loop.errors, ElementsAre("Cannot open file \"" + workingFile() +
                                           "\". No such file or directory"));
    EXPECT_EQ(states[999], (State{{}, true, false, true, false, 200, false, Red, 1}));
    const Writes all = p.writes();
    EXPECT_EQ(Writes(all.end() - 2, all.end()), (Writes{{1000, 0}, {1000, 4}}));
    EXPECT_EQ(p.motor.continuous().depth(), 0);
}

// An installed program's working file lies in a folder of its own, which the first save makes;
// where the current folder has gone (a file dialog) plays no part.
TEST_F(Sequence, AWorkingFileOfItsOwnIsUsedWhateverTheCurrentFolder)
{
    const std::string own = folder.file("state/moradel/sequenza_temp.txt");
    p.motor.sequence().setWorkingFile(own);
    p.Memo1.setText("STOP 100\r\n");
    p.loop.tick(p.CheckBox3);
    EXPECT_EQ(support::readFile(own), "STOP 100\r\n");
    EXPECT_FALSE(std::filesystem::exists(workingFile()));

    std::filesystem::create_directory(folder.file("esempi"));
    std::filesystem::current_path(folder.file("esempi"));
    avvia(0);
    watch({150}); // the tick at 100 has found the memo empty and reloaded it
    ferma(200);
    p.loop.runUntil(300);
    EXPECT_THAT(p.loop.errors, IsEmpty());
    EXPECT_EQ(states[150].memo, Lines{"STOP 100"});
    p.Memo1.setText("INVERTI\r\n");
    p.motor.sequence().saveWorkingFile();
    EXPECT_EQ(support::readFile(own), "INVERTI\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("esempi")));
}

TEST_F(Sequence, WorkingFileThatCannotBeCreatedLeavesRipetiCicloTicked)
{
    std::filesystem::create_directory(workingFile());
    p.Memo1.setText("STOP 100\r\n");
    p.loop.tick(p.CheckBox3);
    ASSERT_EQ(p.loop.errors.size(), 1u);
    const std::string prefix = "Cannot create file \"" + workingFile() + "\". ";
    EXPECT_EQ(p.loop.errors[0].substr(0, prefix.size()), prefix);
    EXPECT_GT(p.loop.errors[0].size(), prefix.size());
    EXPECT_TRUE(p.CheckBox3.checked());
    // Unticking saves nothing, so nothing fails.
    p.loop.untick(p.CheckBox3);
    EXPECT_EQ(p.loop.errors.size(), 1u);
}

// Another user's working file, open to all, left in a folder shared with them (like /tmp): "Ripeti
// ciclo" neither writes it in place nor runs its lines at the end of the pass.
TEST_F(Sequence, AWorkingFileAnotherUserLeftInASharedFolderIsNeitherWrittenNorRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users need root";
    constexpr const char *Planted = "START 3000 1\r\n";
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    const std::string shared = folder.file("shared");
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    const std::string planted = shared + "/" + motion::WorkingSequenceFile;
    const auto left = support::runInChildAs(1234, 65534, [&] {
        ::umask(0);
        support::writeFile(planted, Planted);
    });
    ASSERT_EQ(left.message, "");
    p.motor.sequence().setWorkingFile(planted);

    p.Memo1.setText("STOP 100\r\n");
    p.loop.tick(p.CheckBox3);
    avvia(0);
    p.loop.runUntil(500);

    EXPECT_THAT(p.loop.errors,
                ElementsAre("Cannot create file \"" + planted + "\". Permission denied",
                            "Cannot open file \"" + planted + "\". Permission denied"));
    for (const auto &write : p.writes())
        EXPECT_EQ(write.second, 0u) << "at " << write.first;
    EXPECT_EQ(support::readFile(planted), Planted);
}

TEST(Sequences, IntervalsThatNeverEndStallTheSequenceUntilFerma)
{
    for (const char *line : {"STOP 0", "STOP -1", "START 0 5", "START -1 5"}) {
        SCOPED_TRACE(line);
        Rig r;
        r.p.Memo1.setText(std::string("STOP 10\r\n") + line + "\r\nSTOP 10\r\n");
        r.avvia(0);
        r.watch({500'000});
        r.ferma(500'001);
        r.p.loop.runUntil(500'100);
        const State &stalled = r.states[500'000];
        EXPECT_EQ(stalled.memo, (Lines{line, "STOP 10"}));
        EXPECT_TRUE(stalled.timer1);
        EXPECT_EQ(stalled.interval1,
                  line[std::string(line).find(' ') + 1] == '0' ? 0u : 4294967295u);
        EXPECT_EQ(r.p.Timer1.ticks, 1);
        EXPECT_EQ(stalled.runs, line[2] == 'A' ? 1 : 0);
        EXPECT_FALSE(r.p.abil.checked());
        EXPECT_FALSE(r.p.CheckBox1.checked());
        EXPECT_EQ(r.p.motor.continuous().depth(), 0);
        EXPECT_THAT(r.p.loop.errors, IsEmpty());
    }
}

TEST_F(Sequence, FermaDuringAStopWaitAndAvviaExecutesThatLineAgain)
{
    p.Memo1.setText("STOP 1000\r\nSTART 100 10\r\n");
    avvia(0);
    ferma(500);
    avvia(2000);
    watch({501, 2001, 3001});
    p.loop.runUntil(5000);
    const Lines both = {"STOP 1000", "START 100 10"};
    const std::map<std::uint64_t, State> expected = {
        {501, {both, false, false, false, false, 1000, false, Red, 0}},
        {2001, {both, false, false, true, true, 1000, false, Red, 0}},
        {3001, {{"START 100 10"}, true, false, true, true, 100, true, Red, 1}},
    };
    EXPECT_EQ(states, expected);
    // The START line is the last: its interval over, the end of the memo stops the motor.
    Writes writes;
    addPhases(writes, 3000, 10, 10, false);
    writes.emplace_back(3100, 0);
    writes.emplace_back(3100, 4); // after the pause that followed the 2nd phase
    EXPECT_EQ(p.writes(), writes);
}

TEST_F(Sequence, FermaDuringMotionStopsItAndTimer1TicksIdlyOnceTheRunHasEnded)
{
    p.Memo1.setText("STOP 100\r\nSTART 1000 10\r\nSTOP 100\r\n");
    avvia(0);
    ferma(605); // the indicator turned lime at 600
    watch({606, 616, 5000});
    p.loop.runUntil(5001);
    const Lines rest = {"START 1000 10", "STOP 100"};
    const std::map<std::uint64_t, State> expected = {
        // Ferma disabled Timer1; the run still has its pause to finish.
        {606, {rest, false, false, false, false, 1000, false, Lime, 1}},
        // Then the tick that started it enables Timer1 again.
        {616, {rest, false, false, false, true, 1000, false, Lime, 0}},
        {5000, {rest, false, false, false, true, 1000, false, Lime, 0}},
    };
    EXPECT_EQ(states, expected);
    EXPECT_EQ(p.Timer1.ticks, 5); // 100, then 1610, 2610, 3610, 4610 doing nothing
    const Writes all = p.writes();
    EXPECT_EQ(Writes(all.end() - 2, all.end()), (Writes{{605, 0}, {610, 8}}));
}

TEST(Sequences, TwoInvertiLinesTenMillisecondsApart)
{
    const struct
    {
        const char *name;
        const char *start; // the START line before them: its interval places the two ticks
        Writes tail;       // from 1100 on
    } cases[] = {
        {"no cycle begins between them: the run keeps its direction",
         "START 1010 10",
         {{1100, 1}, {1110, 2}, {1120, 4}, {1130, 0}, {1130, 8}}},
        {"a cycle begins between them: that cycle runs reversed",
         "START 1035 10",
         {{1100, 1}, {1110, 2}, {1120, 4}, {1130, 8}, {1140, 8}, {1150, 4}, {1155, 0}, {1160, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.p.Memo1.setText(std::string("STOP 100\r\n") + c.start +
                          "\r\nINVERTI\r\nINVERTI\r\nSTOP 100\r\n");
        r.avvia(0);
        r.p.loop.runUntil(2000);
        const Writes all = r.p.writes();
        EXPECT_EQ(Writes(all.begin() + 100, all.end()), c.tail);
        EXPECT_FALSE(r.p.CheckBox2.checked());
        EXPECT_EQ(r.p.Timer1.ticks, 5);
    }
}

TEST_F(Sequence, OddNumberOfInvertiLinesAlternatesTheDirectionOfRepeatedPasses)
{
    p.Memo1.setText("STOP 10\r\nSTART 50 10\r\nINVERTI\r\nSTOP 50\r\n");
    p.loop.tick(p.CheckBox3);
    avvia(0);
    ferma(400);
    p.loop.runUntil(1000);
    // A pass lasts 120 ms; each START line's run begins 10 ms into it.
    const Writes all = p.writes();
    std::vector<std::uint32_t> firsts;
    for (const std::uint64_t start : {10u, 130u, 250u, 370u}) {
        for (const auto &[time, value] : all) {
            if (time == start) {
                firsts.push_back(value);
                break;
            }
        }
    }
    EXPECT_THAT(firsts, ElementsAre(1, 8, 1, 8));
}

TEST_F(Sequence, EditsInEditModeTakeEffectAtTheNextTickAndClearAllEndsTheSequence)
{
    p.Memo1.setText("STOP 100\r\nSTOP 100\r\nSTOP 100\r\n");
    p.loop.tick(p.CheckBox3);
    avvia(0);
    at(150, [](sim::SimPanel &q) {
        q.loop.tick(q.CheckBox4);
        q.Memo1.setText("STOP 100\r\nSTART 500 10\r\n"); // typed
    });
    click(300, &sim::SimPanel::BitBtn4);
    watch({151, 201, 301});
    p.loop.runUntil(2000);
    const std::map<std::uint64_t, State> expected = {
        // Entering edit mode unticks "Ripeti ciclo"; the sequence goes on.
        {151, {{"STOP 100", "START 500 10"}, false, false, true, true, 100, false, Red, 0}},
        {201, {{"START 500 10"}, true, false, true, true, 500, true, Red, 1}},
        {301, {{}, true, false, true, true, 500, true, Red, 1}},
    };
    EXPECT_EQ(states, expected);
    EXPECT_FALSE(p.CheckBox3.checked());
    EXPECT_FALSE(p.BitBtn7.enabled());
    EXPECT_FALSE(p.BitBtn8.enabled());
    // The tick at 700 finds the memo empty: ON unticked, Timer1 disabled.
    EXPECT_FALSE(p.CheckBox1.checked());
    EXPECT_FALSE(p.Timer1.enabled());
    EXPECT_EQ(p.writes().back().first, 700u);
    EXPECT_EQ(p.Timer1.ticks, 3);
}

TEST_F(Sequence, WrappedInstructionIsSeveralLines)
{
    p.Memo1.wrapWidth = 11;
    p.Memo1.setText("STOP 100\r\nSTART 3000 20\r\n");
    EXPECT_EQ(p.Memo1.lines(), (Lines{"STOP 100", "START 3000 ", "20"}));
    avvia(0);
    watch({101, 3101, 6101});
    p.loop.runUntil(7000);
    // "START 3000 " has the delay text "": the run writes its 1st phase once a millisecond, and
    // the ticks still come; "20" is an idle line.
    EXPECT_EQ(states[101].memo, (Lines{"START 3000 ", "20"}));
    EXPECT_EQ(p.Edit7.text(), "");
    EXPECT_EQ(states[3101].memo, Lines{"20"});
    EXPECT_TRUE(states[3101].on);
    EXPECT_EQ(states[6101], (State{{}, false, false, true, false, 3000, false, Red, 0}));
    const Writes all = p.writes();
    EXPECT_EQ(all.size(), 6001u);
    EXPECT_EQ(all[1], (std::pair<std::uint64_t, std::uint32_t>{101, 1}));
    EXPECT_EQ(all.back(), (std::pair<std::uint64_t, std::uint32_t>{6100, 0}));
}

TEST(Sequences, DelaysThatAreNoWholeNumberOfAtLeastOneKeepTheSequenceGoing)
{
    for (const char *delay : {"0", "-5", "20 ", "x", "20 3"}) {
        SCOPED_TRACE(delay);
        Rig r;
        r.p.Memo1.setText(std::string("STOP 10\r\nSTART 300 ") + delay + "\r\nSTOP 10\r\n");
        r.avvia(0);
        r.p.loop.runUntil(1000);
        EXPECT_EQ(r.p.Edit7.text(), delay);
        // The STOP line came at its time and ended the motion.
        EXPECT_EQ(r.p.Timer1.ticks, 3);
        EXPECT_FALSE(r.p.CheckBox1.checked());
        EXPECT_EQ(r.p.motor.continuous().depth(), 0);
        bool zeroAt310 = false;
        for (const auto &[time, value] : r.p.writes())
            zeroAt310 = zeroAt310 || (time == 310 && value == 0);
        EXPECT_TRUE(zeroAt310);
    }
}

TEST(Sequences, IdleLinesAndAnEmptyMemo)
{
    {
        // The window as it starts, after "Edit mod" ticked and unticked: one empty line.
        Rig r;
        r.p.BitBtn7.setEnabled(false);
        r.p.loop.tick(r.p.CheckBox4);
        r.p.loop.untick(r.p.CheckBox4);
        r.avvia(0);
        r.watch({1, 1001});
        r.p.loop.runUntil(2000);
        EXPECT_EQ(r.states[1], (State{{""}, false, false, true, true, 1000, false, Red, 0}));
        EXPECT_EQ(r.states[1001], (State{{}, false, false, true, false, 1000, false, Red, 0}));
        EXPECT_THAT(r.p.writes(), IsEmpty());
    }
    {
        // "Avvia" with an empty memo only ticks abil.
        Rig r;
        r.p.Memo1.setText("");
        r.p.loop.click(r.p.BitBtn7);
        EXPECT_TRUE(r.p.abil.checked());
        EXPECT_FALSE(r.p.Timer1.enabled());
    }
    {
        // "Ripeti ciclo" over empty lines: one tick per line and a reload per pass, until Ferma.
        Rig r;
        r.p.Memo1.setText("\r\n\r\n");
        r.p.loop.tick(r.p.CheckBox3);
        r.avvia(0);
        r.ferma(5500);
        r.p.loop.runUntil(10'000);
        EXPECT_EQ(r.p.Timer1.ticks, 5);
        EXPECT_EQ(r.p.Memo1.lines(), Lines{""}); // the 5000 tick took the first of the reload
        EXPECT_THAT(r.p.loop.errors, IsEmpty());
    }
}

TEST(Sequences, RepeatingStartLinesRunForEverInBoundedNestingMemoryAndStack)
{
    Rig r;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "START 3 1\r\n";
    r.p.Memo1.setText(text);
    r.p.loop.tick(r.p.CheckBox3);
    r.avvia(0);  // untimed: the first motion lasts until ON is unticked...
    r.ferma(10); // ... and Timer1 is enabled once it has ended
    r.avvia(20); // now each START line gets its tick inside the runs, which nest
    const std::uint64_t end = 30'100;
    int deepest = 0;
    std::size_t heapEarly = 0, heapLate = 0;
    std::uintptr_t stackEarly = 0, stackLate = 0;
    for (std::uint64_t t = 21; t < end; t += 7) {
        r.p.loop.at(t, [&, t] {
            deepest = std::max(deepest, r.p.motor.continuous().depth());
            r.p.host.clearRecord(); // the recording host's own memory is not the panel's
            const int here = 0;
            const auto heap = std::size_t(mallinfo2().uordblks);
            if (t >= 3000 && !heapEarly) {
                heapEarly = heap;
                stackEarly = reinterpret_cast<std::uintptr_t>(&here);
            }
            if (t >= end - 100 && !heapLate) {
                heapLate = heap;
                stackLate = reinterpret_cast<std::uintptr_t>(&here);
            }
        });
    }
    r.ferma(end);
    r.p.loop.runUntil(end + 1000);

    EXPECT_GE(r.p.Timer1.ticks, 10'000);
    EXPECT_EQ(deepest, motion::ContinuousMotion::MaxNestedRuns);
    EXPECT_LT(heapLate, heapEarly + 64 * 1024);
    const auto stackGrowth = stackEarly > stackLate ? stackEarly - stackLate : 0;
    EXPECT_LT(stackGrowth, 4096u);
    // "Ferma" still ends everything.
    EXPECT_EQ(r.p.motor.continuous().depth(), 0);
    EXPECT_FALSE(r.p.CheckBox1.checked());
    EXPECT_FALSE(r.p.abil.checked());
    const Writes last = r.p.writes();
    EXPECT_NE(std::find(last.begin(), last.end(), std::pair<std::uint64_t, std::uint32_t>{end, 0}),
              last.end());
    EXPECT_THAT(r.p.loop.errors, IsEmpty());
}
