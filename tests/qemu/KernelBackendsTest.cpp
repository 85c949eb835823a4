// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware back ends against a real kernel: Debian's own, booted under QEMU with an emulated
// parallel port or a byte recorder at 378, a simulated GPIO chip (gpio-sim), or a model of an
// FTDI adapter on the emulated USB bus, the port access layer and the Linux host running inside
// it (GuestMain.cpp). What the guest says is compared with what QEMU, the kernel or the model saw.

#include "tests/qemu/GuestMachine.h"
#include "tests/qemu/GuestRuns.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

using namespace guest;
using ::testing::HasSubstr;

// Ample for a boot of a few seconds, on a machine that is busy with other work as well.
constexpr double TimeLimitSeconds = 60;

std::vector<std::string> linesAfter(const GuestMachine::Result &result, const std::string &tag)
{
    std::vector<std::string> found;
    for (const std::string &line : result.console) {
        if (line.rfind(tag + " ", 0) == 0)
            found.push_back(line.substr(tag.size() + 1));
    }
    return found;
}

std::string consoleText(const GuestMachine::Result &result)
{
    std::string text;
    for (const std::string &line : result.console)
        text += line + "\n";
    return text + result.qemuErrors;
}

std::string writeText(const PortWrite &write)
{
    char text[32];
    std::snprintf(text, sizeof text, "%X %d %08X", write.port, write.width, write.value);
    return text;
}

// The driver's own trace lines, without their times.
std::vector<std::string> driverTrace(const GuestMachine::Result &result)
{
    std::vector<std::string> writes;
    for (const std::string &line : linesAfter(result, "@trace"))
        writes.push_back(line.substr(line.find(' ') + 1));
    return writes;
}

struct StartFailure
{
    int opened = -1;
    unsigned code = 0;
    std::string reason;
};

// "@failure <scenario> opened <0|1> code <n> reason <text>"
std::optional<StartFailure> startFailure(const GuestMachine::Result &result,
                                         const std::string &scenario)
{
    for (const std::string &line : linesAfter(result, "@failure " + scenario)) {
        StartFailure failure;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "opened %d code %u reason %n", &failure.opened, &failure.code,
                        &consumed) == 2) {
            failure.reason = line.substr(std::size_t(consumed));
            return failure;
        }
    }
    return std::nullopt;
}

void report(const char *what, const GuestMachine::Result &result)
{
    std::cout << "[ guest    ] " << what << ": init after " << result.initSeconds
              << " s of guest time, powered off after " << result.seconds << " s\n";
    ::testing::Test::RecordProperty(std::string(what) + "_seconds", std::to_string(result.seconds));
}

// "@cost <back end> <writes> <microseconds per write>": the figures, side by side with ppdev's
// from the same boot.
void reportCosts(const GuestMachine::Result &result)
{
    for (const std::string &line : linesAfter(result, "@cost")) {
        char name[32] = {};
        unsigned count = 0;
        double micros = 0;
        if (std::sscanf(line.c_str(), "%31s %u %lf", name, &count, &micros) != 3)
            continue;
        std::cout << "[ cost     ] " << name << ": " << micros << " us per write, over " << count
                  << " writes, in the guest\n";
        ::testing::Test::RecordProperty(std::string(name) + "_write_us", std::to_string(micros));
    }
}

std::vector<std::string> madeWrites()
{
    std::vector<std::string> made;
    for (const LineWrite &write : LineRun)
        made.push_back(writeText(write.write));
    return made;
}

// The machine powered off by itself, and the guest program ended normally without an error.
void expectCleanRun(const GuestMachine::Result &result)
{
    ASSERT_TRUE(result.poweredOff) << consoleText(result);
    ASSERT_THAT(linesAfter(result, "@exit"), ::testing::ElementsAre("0")) << consoleText(result);
    ASSERT_THAT(linesAfter(result, "@error"), ::testing::IsEmpty()) << consoleText(result);
}

// A guest run of `mode` on a machine with a parallel port too, whose ppdev writes are the
// reference for the cost of the back end's: reported, with the costs.
GuestMachine::Result bootBesideParallelPort(const char *mode, const std::string &work)
{
    GuestMachine machine(mode, work);
    machine.addArguments({"-chardev", "null,id=lpt", "-device", "isa-parallel,chardev=lpt"});
    const GuestMachine::Result result = machine.boot(TimeLimitSeconds);
    report(mode, result);
    reportCosts(result);
    return result;
}

TEST(KernelBackends, PpdevDrivesTheParallelPortsRegistersInOrder)
{
    support::TempDir work;
    GuestMachine machine("ppdev", work.path());
    machine.addArguments({"-chardev", "file,id=lpt,path=" + machine.file("parallel.out"), "-device",
                          "isa-parallel,chardev=lpt"});
    machine.trace("parallel_ioport_write");
    machine.trace("parallel_ioport_read");
    const GuestMachine::Result result = machine.boot(TimeLimitSeconds);
    report("ppdev", result);
    ASSERT_TRUE(result.poweredOff) << consoleText(result);
    ASSERT_THAT(linesAfter(result, "@exit"), ::testing::ElementsAre("0")) << consoleText(result);
    ASSERT_THAT(linesAfter(result, "@error"), ::testing::IsEmpty()) << consoleText(result);

    // In the guest: every write made, and the data register read back after it.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(PpdevRun); ++i) {
        char data[16];
        std::snprintf(data, sizeof data, " data %02X", PpdevDataAfter[i]);
        expected.push_back(writeText(PpdevRun[i]) + data);
    }
    EXPECT_EQ(linesAfter(result, "@write"), expected);

    // On the emulated port: the register writes of the run, one after another, with nothing in
    // between, so no byte of a dropped write either. Of the control register only the four
    // output lines are the program's.
    std::vector<std::pair<int, int>> seen;
    std::istringstream log(machine.traceLog());
    for (std::string line; std::getline(log, line);) {
        unsigned offset = 0;
        unsigned value = 0;
        const auto at = line.find("parallel_ioport_write");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "parallel_ioport_write write [%*[^]]] addr %x val %x",
                        &offset, &value) == 2)
            seen.emplace_back(int(offset), int(offset == 2 ? value & 0x0F : value));
    }
    std::vector<std::pair<int, int>> run;
    for (const RegisterWrite &write : PpdevRegisters)
        run.emplace_back(write.offset, write.value);
    EXPECT_NE(std::search(seen.begin(), seen.end(), run.begin(), run.end()), seen.end())
        << machine.traceLog();

    // The status register read through the read request and PPRSTATUS: what the emulated port
    // answered at base + 1, its five lines all inputs. QEMU's parallel port offers no way to set
    // its status lines from outside, so the value is its model's own.
    std::vector<std::string> answered;
    std::istringstream reads(machine.traceLog());
    for (std::string line; std::getline(reads, line);) {
        unsigned offset = 0;
        unsigned value = 0;
        const auto at = line.find("parallel_ioport_read");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "parallel_ioport_read read [%*[^]]] addr %x val %x",
                        &offset, &value) == 2 &&
            offset == 1) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", value);
            answered.emplace_back(text);
        }
    }
    const std::vector<std::string> status = linesAfter(result, "@status");
    ASSERT_THAT(status, ::testing::SizeIs(3)) << consoleText(result);
    for (const std::string &line : status) {
        EXPECT_THAT(line, ::testing::MatchesRegex("done 1 value [0-9A-F]{2} inputs F8")) << line;
        EXPECT_THAT(answered, ::testing::Contains(line.substr(13, 2))) << line;
    }
    std::cout << "[ ppdev    ] status register read: " << status[0] << "\n";

    // The driver's trace: every write it received, in order.
    std::vector<std::string> received;
    for (const PortWrite &write : PpdevRun)
        received.push_back(writeText(write));
    EXPECT_EQ(driverTrace(result), received);

    // A port the user may not open, and one that another program holds.
    const auto unprivileged = startFailure(result, "unprivileged");
    ASSERT_TRUE(unprivileged) << consoleText(result);
    EXPECT_EQ(unprivileged->opened, 0);
    EXPECT_EQ(unprivileged->code, 5u);
    EXPECT_THAT(unprivileged->reason, HasSubstr(" lp")); // the group that opens it

    const auto busy = startFailure(result, "busy");
    ASSERT_TRUE(busy) << consoleText(result);
    EXPECT_EQ(busy->opened, 0);
    EXPECT_EQ(busy->code, 170u);
    EXPECT_THAT(busy->reason, HasSubstr("ppdev0")); // the holder, as the kernel names it
}

TEST(KernelBackends, DirectWritesExactlyTheAllowedPorts)
{
    support::TempDir work;
    GuestMachine machine("direct", work.path());
    machine.addArguments({"-chardev", "file,id=recorder,path=" + machine.file("recorded.bin"),
                          "-device", "isa-debugcon,iobase=0x378,chardev=recorder"});
    machine.trace("memory_region_ops_write");
    const GuestMachine::Result result = machine.boot(TimeLimitSeconds);
    report("direct", result);
    ASSERT_TRUE(result.poweredOff) << consoleText(result);
    // A wide write that the permission did not cover would have killed the program.
    ASSERT_THAT(linesAfter(result, "@exit"), ::testing::ElementsAre("0")) << consoleText(result);
    ASSERT_THAT(linesAfter(result, "@error"), ::testing::IsEmpty()) << consoleText(result);
    // The writes below came after every capability was given up: the kernel keeps the ports'
    // permission that was granted while the capability was held.
    ASSERT_THAT(linesAfter(result, "@dropped"), ::testing::ElementsAre("0 0 0"))
        << consoleText(result);

    // Once through driver requests, once with port instructions: the same on the bus.
    std::vector<std::string> made;
    std::string recorded;
    std::vector<std::string> bus;
    for (int pass = 0; pass < 2; ++pass) {
        for (const PortWrite &write : DirectRun)
            made.push_back(writeText(write));
        for (const std::uint8_t byte : DirectRecorded)
            recorded += char(byte);
        for (const BusWrite &write : DirectBus) {
            char text[48];
            std::snprintf(text, sizeof text, "%X %X %u", write.port, write.value, write.size);
            bus.push_back(text);
        }
    }
    EXPECT_EQ(linesAfter(result, "@write"), made);
    EXPECT_EQ(support::readFile(machine.file("recorded.bin")), recorded);

    // Every write on the bus near the allowed range or at the other parallel port's address.
    std::vector<std::string> seen;
    std::istringstream log(machine.traceLog());
    for (std::string line; std::getline(log, line);) {
        unsigned long long address = 0;
        unsigned long long value = 0;
        unsigned size = 0;
        const auto at = line.find("memory_region_ops_write");
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at,
                        "memory_region_ops_write cpu %*d mr %*s addr %llx value %llx size %u",
                        &address, &value, &size) != 3)
            continue;
        if ((address >= 0x370 && address < 0x390) || (address >= 0x270 && address < 0x280)) {
            char text[48];
            std::snprintf(text, sizeof text, "%llX %llX %u", address, value, size);
            seen.push_back(text);
        }
    }
    EXPECT_EQ(seen, bus);

    // The driver records every write it receives, the dropped ones too.
    EXPECT_EQ(driverTrace(result), made);

    const auto noRawIo = startFailure(result, "no-rawio");
    ASSERT_TRUE(noRawIo) << consoleText(result);
    EXPECT_EQ(noRawIo->opened, 0);
    EXPECT_EQ(noRawIo->code, 5u);
    EXPECT_THAT(noRawIo->reason, HasSubstr("CAP_SYS_RAWIO"));
}

// The driver did not start in each scenario, with the code and a reason that names what it must.
struct ExpectedFailure
{
    const char *scenario;
    unsigned code;
    const char *names;
};

void expectStartFailures(const GuestMachine::Result &result, const char *backend,
                         std::initializer_list<ExpectedFailure> failures)
{
    for (const ExpectedFailure &want : failures) {
        SCOPED_TRACE(want.scenario);
        const auto failure = startFailure(result, want.scenario);
        ASSERT_TRUE(failure) << consoleText(result);
        EXPECT_EQ(failure->opened, 0);
        EXPECT_EQ(failure->code, want.code);
        EXPECT_THAT(failure->reason, HasSubstr(want.names));
        std::cout << "[ " << backend << std::string(9 - std::strlen(backend), ' ') << "] "
                  << want.scenario << ": code " << failure->code << ", " << failure->reason << "\n";
    }
}

// The device went away during a run: the writes after it returned, and the driver said so.
void expectUnpluggedSurvives(const GuestMachine::Result &result, const char *backend)
{
    const std::vector<std::string> unplugged = linesAfter(result, "@unplugged");
    ASSERT_THAT(unplugged, ::testing::SizeIs(1)) << consoleText(result);
    EXPECT_THAT(unplugged[0], ::testing::EndsWith(" writes 3"));
    EXPECT_THAT(unplugged[0], ::testing::StartsWith("before [] after ["));
    EXPECT_THAT(unplugged[0], HasSubstr("3 scritture non sono arrivate"));
    std::cout << "[ " << backend << "     ] unplugged: " << unplugged[0] << "\n";
}

// The kernel's trace of one write: the lines set, "<offset>=<value>" in the order of the offsets.
std::string lineSets(std::vector<std::pair<int, int>> sets)
{
    std::sort(sets.begin(), sets.end());
    std::ostringstream text;
    for (const auto &[offset, value] : sets)
        text << (&value == &sets.front().second ? "" : " ") << offset << "=" << value;
    return text.str();
}

TEST(KernelBackends, GpioSetsTheChipsLinesOncePerWrite)
{
    support::TempDir work;
    const GuestMachine::Result result = bootBesideParallelPort("gpio", work.path());
    expectCleanRun(result);
    if (HasFatalFailure())
        return;

    // In the guest: every write made, and the chip's lines after it as gpio-sim shows them.
    std::vector<std::string> expected;
    unsigned lines = 0;
    for (const LineWrite &write : LineRun) {
        if (write.data >= 0)
            lines = gpioLinesAfter(unsigned(write.data));
        char text[16];
        std::snprintf(text, sizeof text, " lines %02X", lines);
        expected.push_back(writeText(write.write) + text);
    }
    EXPECT_EQ(linesAfter(result, "@write"), expected);

    // In the kernel: between one write's mark and the next, one value set per line, and none for
    // a write that sets no data; the times in order.
    std::vector<std::pair<int, int>> requested; // before the first mark
    std::vector<std::vector<std::pair<int, int>>> sets;
    std::vector<std::string> marks;
    double last = 0;
    for (const std::string &line : linesAfter(result, "@gpio-trace")) {
        double time = 0;
        unsigned mark = 0;
        int offset = 0;
        int value = 0;
        if (std::sscanf(line.c_str(), "%lf mark %u", &time, &mark) == 2) {
            marks.push_back(std::to_string(mark));
            sets.emplace_back();
        } else if (std::sscanf(line.c_str(), "%lf value %d %d", &time, &offset, &value) == 3) {
            (sets.empty() ? requested : sets.back()).emplace_back(offset, value);
        } else {
            ADD_FAILURE() << "unexpected trace event: " << line;
        }
        EXPECT_GE(time, last) << line;
        last = time;
    }
    std::vector<std::string> expectedMarks;
    std::vector<std::string> expectedSets;
    for (std::size_t i = 0; i <= std::size(LineRun); ++i)
        expectedMarks.push_back(std::to_string(i));
    for (const LineWrite &write : LineRun) {
        std::vector<std::pair<int, int>> set;
        for (std::size_t bit = 0; write.data >= 0 && bit < std::size(GpioLines); ++bit)
            set.emplace_back(int(GpioLines[bit]), (write.data >> bit) & 1);
        expectedSets.push_back(lineSets(set));
    }
    expectedSets.push_back(""); // after the last mark
    ASSERT_EQ(marks, expectedMarks) << consoleText(result);
    // The request made the lines outputs at 0.
    std::vector<std::pair<int, int>> atZero;
    for (const unsigned line : GpioLines)
        atZero.emplace_back(int(line), 0);
    EXPECT_EQ(lineSets(requested), lineSets(atZero));
    std::vector<std::string> seenSets;
    for (const auto &set : sets)
        seenSets.push_back(lineSets(set));
    EXPECT_EQ(seenSets, expectedSets);

    EXPECT_EQ(driverTrace(result), madeWrites());
    // Released, gpio-sim's lines fall back to their pull, down unless set otherwise.
    EXPECT_THAT(linesAfter(result, "@released"), ::testing::ElementsAre("00"));

    // Lines the user may not request, lines another program holds (the kernel names it), a line
    // the chip does not have, a chip that is not there.
    expectStartFailures(result, "gpio",
                        {
                            {"unprivileged", 5, "gruppo gpio"},
                            {"busy", 170, "'holder'"},
                            {"beyond", 11, "La linea 8 non esiste"},
                            {"missing", 2, "/dev/gpiochip7"},
                        });
    EXPECT_THAT(linesAfter(result, "@claimant"), ::testing::ElementsAre("0"));
    expectUnpluggedSurvives(result, "gpio");
    EXPECT_THAT(linesAfter(result, "@unplugged-read"), ::testing::ElementsAre("done 0 before 1"));

    // The free lines as inputs, their levels set by gpio-sim's pulls: S3 on line 1, S4 on 3, S6
    // on 4, S7 (BUSY, which reads inverted) on 6; a trip shorter than a read's interval is seen
    // once; the same with the kernel's debounce.
    std::vector<std::string> expectedInputs;
    for (const char *name : {"plain", "debounced"}) {
        for (const auto &[pulled, image] :
             std::initializer_list<std::pair<const char *, const char *>>{{"00", "80"},
                                                                          {"02", "88"},
                                                                          {"08", "90"},
                                                                          {"10", "C0"},
                                                                          {"40", "00"},
                                                                          {"5A", "58"}})
            expectedInputs.push_back(std::string(name) + "-levels pulled " + pulled +
                                     " done 1 value " + image + " inputs D8");
        for (const auto &[what, image] :
             std::initializer_list<std::pair<const char *, const char *>>{
                 {"low", "80"}, {"pulse", "88"}, {"after", "80"}})
            expectedInputs.push_back(std::string(name) + "-" + what + " pulled 00 done 1 value " +
                                     image + " inputs D8");
    }
    EXPECT_EQ(linesAfter(result, "@inputs"), expectedInputs) << consoleText(result);
    EXPECT_THAT(linesAfter(result, "@outputs"), ::testing::ElementsAre("A5", "A5"));
    EXPECT_THAT(linesAfter(result, "@description"),
                ::testing::Contains(HasSubstr("con l'antirimbalzo del kernel di 2 ms")));
}

TEST(KernelBackends, FtdiSetsBitBangModeAndSendsEachByteInOrder)
{
    support::TempDir work;
    const GuestMachine::Result result = bootBesideParallelPort("ftdi", work.path());
    expectCleanRun(result);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(linesAfter(result, "@write"), madeWrites());
    EXPECT_EQ(driverTrace(result), madeWrites());

    // On the adapter: asynchronous bit-bang with all eight pins outputs before any byte, then one
    // transfer of one byte per write that sets data, exactly those bytes and in order.
    const std::vector<std::string> model = linesAfter(result, "@model");
    std::cout << "[ ftdi     ] the model recorded:\n";
    for (const std::string &line : model) {
        if (line.rfind("bulk", 0) != 0)
            std::cout << "[ ftdi     ]   " << line << "\n";
    }
    const auto bitmode = std::find_if(model.begin(), model.end(), [](const std::string &line) {
        return line.rfind("bitmode", 0) == 0;
    });
    ASSERT_NE(bitmode, model.end()) << consoleText(result);
    EXPECT_EQ(*bitmode, "bitmode 01 mask FF");
    EXPECT_EQ(std::find_if(model.begin(), bitmode,
                           [](const std::string &line) { return line.rfind("bulk", 0) == 0; }),
              bitmode);
    std::vector<std::string> bulk;
    for (auto line = std::next(bitmode); line != model.end(); ++line) {
        if (line->rfind("bulk", 0) == 0)
            bulk.push_back(*line);
        else if (line->rfind("bitmode", 0) == 0 && bulk.size() < std::size(LineRun))
            ADD_FAILURE() << "the mode changed during the run: " << *line;
    }
    std::vector<std::string> expected;
    for (const LineWrite &write : LineRun) {
        char text[16];
        if (write.data >= 0) {
            std::snprintf(text, sizeof text, "bulk %02X", write.data);
            expected.emplace_back(text);
        }
    }
    ASSERT_GE(bulk.size(), expected.size()) << consoleText(result);
    EXPECT_EQ(
        std::vector<std::string>(bulk.begin(), bulk.begin() + std::ptrdiff_t(expected.size())),
        expected);
    EXPECT_THAT(model, ::testing::Not(::testing::Contains(::testing::StartsWith("error"))));

    // No adapter plugged in; an adapter the user may not open (the rule names its IDs).
    expectStartFailures(result, "ftdi",
                        {
                            {"absent", 2, "Nessun adattatore FTDI"},
                            {"unprivileged", 5, "0403:6001"},
                        });
    expectUnpluggedSurvives(result, "ftdi");
    EXPECT_THAT(linesAfter(result, "@unplugged-read"), ::testing::ElementsAre("done 0 before 1"));

    // Pins 1, 3 and 6 as S3, S4 and S7: out of bit-bang's outputs, and read from the model.
    const std::vector<std::string> late = linesAfter(result, "@model-late");
    EXPECT_THAT(late, ::testing::Contains("bitmode 01 mask B5"));
    EXPECT_THAT(late, ::testing::Contains("pins B7")); // the outputs high, S3 high
    EXPECT_THAT(linesAfter(result, "@ftdi-inputs"),
                ::testing::ElementsAre(
                    "levels 00 done 1 value 80 inputs 98", "levels 02 done 1 value 88 inputs 98",
                    "levels 08 done 1 value 90 inputs 98", "levels 40 done 1 value 00 inputs 98",
                    "levels 4A done 1 value 18 inputs 98", "levels B5 done 1 value 80 inputs 98"))
        << consoleText(result);
}

// "@interval <run> <name> min <ns> p50 <ns> p99 <ns> max <ns> count <n> setting <ns>"
struct Interval
{
    long long min = -1, p50 = 0, p99 = 0, max = 0, setting = 0;
    std::size_t count = 0;
};

std::optional<Interval> intervalOf(const GuestMachine::Result &result, const std::string &run,
                                   const std::string &name)
{
    for (const std::string &line : linesAfter(result, "@interval " + run + " " + name)) {
        Interval interval;
        if (std::sscanf(line.c_str(), "min %lld p50 %lld p99 %lld max %lld count %zu setting %lld",
                        &interval.min, &interval.p50, &interval.p99, &interval.max, &interval.count,
                        &interval.setting) == 6)
            return interval;
    }
    return std::nullopt;
}

// STEP/DIR pulses from the phase output stage through the port layer to a simulated GPIO chip,
// as the kernel's gpio_value events time the chip's lines, to the nanosecond: for an A4988's
// times and for the default ones, a few thousand steps back to back, the direction changing
// among them and every step in turns, a rest and its wake-up. No pulse, space, DIR set-up or
// hold is shorter than its setting, no step goes the wrong way, and the trace is the run's: the
// same writes, each within its call. The pulse widths and the periods of paced runs are
// reported.
TEST(KernelBackends, StepDirKeepsTheDriversTimesOnAGpioChip)
{
    support::TempDir work;
    const GuestMachine::Result result = bootBesideParallelPort("stepdir", work.path());
    expectCleanRun(result);
    if (HasFatalFailure())
        return;

    for (const std::string driver : {"a4988", "default"}) {
        SCOPED_TRACE(driver);
        const std::vector<std::string> traced = linesAfter(result, "@traced " + driver);
        ASSERT_THAT(traced, ::testing::SizeIs(1)) << consoleText(result);
        std::size_t writes = 0, seen = 0, outside = 0;
        int same = 0;
        ASSERT_EQ(std::sscanf(traced[0].c_str(), "writes %zu traced %zu same %d outside %zu",
                              &writes, &seen, &same, &outside),
                  4)
            << traced[0];
        EXPECT_GT(writes, 5000u);
        EXPECT_EQ(seen, writes);
        EXPECT_EQ(same, 1);
        EXPECT_EQ(outside, 0u);

        const std::vector<std::string> steps = linesAfter(result, "@steps " + driver);
        ASSERT_THAT(steps, ::testing::SizeIs(1)) << consoleText(result);
        unsigned long long taken = 0, rogue = 0, faults = 0;
        std::size_t planned = 0;
        long long position = 0, plannedPosition = 0;
        ASSERT_EQ(std::sscanf(steps[0].c_str(),
                              "taken %llu planned %zu position %lld of %lld rogue %llu faults %llu",
                              &taken, &planned, &position, &plannedPosition, &rogue, &faults),
                  6)
            << steps[0];
        EXPECT_EQ(taken, planned);
        EXPECT_EQ(position, plannedPosition);
        EXPECT_EQ(rogue, 0u);
        EXPECT_EQ(faults, 0u);

        for (const char *name : {"high", "low", "setup", "hold", "wake"}) {
            const auto interval = intervalOf(result, driver, name);
            ASSERT_TRUE(interval) << name << "\n" << consoleText(result);
            EXPECT_GT(interval->count, 0u) << name;
            EXPECT_GE(interval->min, interval->setting) << name;
            std::cout << "[ stepdir  ] " << driver << " " << name << ": min " << interval->min
                      << " ns, p50 " << interval->p50 << ", p99 " << interval->p99 << ", max "
                      << interval->max << " over " << interval->count << " (setting "
                      << interval->setting << " ns)\n";
            ::testing::Test::RecordProperty(driver + "_" + name + "_p50_ns",
                                            std::to_string(interval->p50));
        }
        if (const auto period = intervalOf(result, driver, "period"))
            std::cout << "[ stepdir  ] " << driver
                      << " back to back: " << (period->p50 > 0 ? 1e9 / double(period->p50) : 0)
                      << " steps/s at the median period, against " << 1e9 / double(period->setting)
                      << " that the times allow\n";

        // Without a trace of its own, the parallel port's writes are timed where they are made.
        const std::vector<std::string> ppdev = linesAfter(result, "@ppdev-steps " + driver);
        ASSERT_THAT(ppdev, ::testing::SizeIs(1)) << consoleText(result);
        EXPECT_THAT(ppdev[0], ::testing::MatchesRegex("taken 2700 rogue 0 faults 0"));
    }
    const std::vector<std::string> periods = linesAfter(result, "@period");
    EXPECT_THAT(periods, ::testing::SizeIs(12)) << consoleText(result);
    for (const std::string &line : periods)
        std::cout << "[ period   ] " << line << "\n";
}

// A forward limit switch on the simulated chip's line 4, wired as S5 by the driver file, ends
// STEP/DIR runs of the panel's own step motion ("+") on the guest's real clock: gpio-sim's pull
// trips it at a known moment of each run, a different point of a unit each time. The motion
// stops there: at most the STEP pulse under way when the line changed is begun after it, the
// run's last write is the rest, and the panel reports the switch. The latency runs from the start
// of the write to the pull (the change lies within it) to the rest's line sets as the kernel's
// trace times them, on the same monotonic clock; it is reported beside the bound of one unit
// (p50) and two (p99), and beside the period error of the steps before the trips, from the same
// trace. Figures, not a test: the p99 of 30 trips is their slowest, and under emulation one late
// wake-up of the host is enough to move it.
// The emulated parallel port cannot take part: QEMU offers no way to set its status lines from
// outside, so its inputs never change.
TEST(KernelBackends, LimitSwitchOnAGpioChipStopsAStepDirRun)
{
    support::TempDir work;
    GuestMachine machine("limit", work.path());
    const GuestMachine::Result result = machine.boot(TimeLimitSeconds);
    report("limit", result);
    expectCleanRun(result);
    if (HasFatalFailure())
        return;

    const std::vector<std::string> trips = linesAfter(result, "@trip");
    ASSERT_THAT(trips, ::testing::SizeIs(30)) << consoleText(result);
    std::vector<long long> pulls; // how long the write to the pull took: the change lies within
    for (const std::string &line : trips) {
        SCOPED_TRACE(line);
        int number = 0, rest = 0, halted = 0, consumed = 0;
        unsigned steps = 0, after = 0;
        long long latency = 0, pull = 0;
        unsigned last = 0;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "%d steps %u after %u rest %d last %x halted %d latency %lld "
                              "pull %lld reason [%n",
                              &number, &steps, &after, &rest, &last, &halted, &latency, &pull,
                              &consumed),
                  8);
        EXPECT_EQ(halted, 1);
        EXPECT_EQ(rest, 1);
        EXPECT_LE(after, 1u);
        // Stepping for a while before the trip, and nowhere near the end of the move.
        EXPECT_GE(steps, 3u);
        EXPECT_LT(steps, 200u);
        EXPECT_GT(latency, 0);
        pulls.push_back(pull);
        EXPECT_EQ(line.substr(std::size_t(consumed)), "Finecorsa avanti: motore fermato]");
    }

    const std::vector<std::string> latency = linesAfter(result, "@limit-latency");
    const std::vector<std::string> period = linesAfter(result, "@limit-period");
    ASSERT_THAT(latency, ::testing::SizeIs(1)) << consoleText(result);
    ASSERT_THAT(period, ::testing::SizeIs(1)) << consoleText(result);
    long long min = 0, p50 = 0, p99 = 0, max = 0, unit = 0;
    std::size_t count = 0;
    ASSERT_EQ(std::sscanf(latency[0].c_str(),
                          "min %lld p50 %lld p99 %lld max %lld count %zu unit %lld", &min, &p50,
                          &p99, &max, &count, &unit),
              6)
        << latency[0];
    EXPECT_EQ(count, trips.size());
    double mean = 0;
    long long pMin = 0, pP50 = 0, pP99 = 0, pMax = 0, nominal = 0;
    std::size_t periods = 0;
    ASSERT_EQ(std::sscanf(period[0].c_str(),
                          "mean %lf min %lld p50 %lld p99 %lld max %lld count %zu nominal %lld",
                          &mean, &pMin, &pP50, &pP99, &pMax, &periods, &nominal),
              7)
        << period[0];
    EXPECT_GT(periods, 0u);
    std::cout << "[ limit    ] pull change to rest: p50 " << p50 / 1000 << " us ("
              << double(p50) / double(unit) << " of a unit, bound 1), p99 " << p99 / 1000 << " us ("
              << double(p99) / double(unit) << " of a unit, bound 2), min " << min / 1000
              << " us, max " << max / 1000 << " us, over " << count << " trips\n";
    std::cout << "[ limit    ] the same runs' step period (nominal " << nominal / 1000
              << " us): mean error " << mean << " %, |deviation| p50 " << pP50 / 1000 << " us, p99 "
              << pP99 / 1000 << " us, max " << pMax / 1000 << " us, over " << periods
              << " periods\n";
    std::sort(pulls.begin(), pulls.end());
    std::cout
        << "[ limit    ] timed from the start of the write to gpio-sim's pull, which took p50 "
        << pulls[pulls.size() / 2] / 1000 << " us, max " << pulls.back() / 1000 << " us\n";
    for (const std::string &line : trips)
        std::cout << "[ limit    ] trip " << line << "\n";
    ::testing::Test::RecordProperty("limit_latency_p50_ns", std::to_string(p50));
    ::testing::Test::RecordProperty("limit_latency_p99_ns", std::to_string(p99));
    ::testing::Test::RecordProperty("limit_period_mean_error_percent", std::to_string(mean));
}

} // namespace
