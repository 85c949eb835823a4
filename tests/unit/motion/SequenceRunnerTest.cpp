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
