// SPDX-License-Identifier: GPL-3.0-or-later
// The Value Change Dump: its text, the driver's continuous dump, the dump of the recent writes,
// and both read back by the tools people view them with (sigrok-cli, as PulseView reads them,
// and GTKWave's vcd2fst).
#include "platform/OutputConfig.h"
#include "platform/linux/driver/PortDriver.h"
#include "platform/linux/driver/VcdDump.h"
#include "platform/linux/driver/VcdEncoder.h"
#include "platform/linux/driver/WriteHistory.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using namespace backends;
using support::FakeLinuxSystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(VcdEncoderTest, WritesTheHeaderTheValuesAtZeroAndOnlyWhatChanges)
{
    VcdEncoder encoder(true);
    std::string text = encoder.header(0x378, "prova");
    char chunk[VcdEncoder::MaxChunk];
    const auto add = [&](std::size_t length) { text.append(chunk, length); };
    add(encoder.start(chunk, BYTE(0x00)));
    add(encoder.change(chunk, 0, 0x01));    // at time 0: joins it
    add(encoder.change(chunk, 1500, 0x01)); // nothing changes
    add(encoder.change(chunk, 2000, 0x82));
    add(encoder.change(chunk, 1900, 0x02)); // earlier than the last stamp: placed at it
    add(encoder.finish(chunk, 2000));       // the last state gets a length all the same
    EXPECT_EQ(text, "$version Moradel 2.0 $end\n"
                    "$comment prova $end\n"
                    "$timescale 1 us $end\n"
                    "$scope module porta_378 $end\n"
                    "$var wire 1 ! D0 $end\n"
                    "$var wire 1 \" D1 $end\n"
                    "$var wire 1 # D2 $end\n"
                    "$var wire 1 $ D3 $end\n"
                    "$var wire 1 % D4 $end\n"
                    "$var wire 1 & D5 $end\n"
                    "$var wire 1 ' D6 $end\n"
                    "$var wire 1 ( D7 $end\n"
                    "$var wire 8 ) dati [7:0] $end\n"
                    "$upscope $end\n"
                    "$enddefinitions $end\n"
                    "#0\n$dumpvars\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\nb00000000 )\n$end\n"
                    "1!\nb00000001 )\n"
                    "#2000\n0!\n1\"\n1(\nb10000010 )\n"
                    "0(\nb00000010 )\n"
                    "#2001\n");

    VcdEncoder unknown(false);
    const std::size_t length = unknown.start(chunk, std::nullopt);
    EXPECT_EQ(std::string(chunk, length), "#0\n$dumpvars\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\n$end\n");
    EXPECT_EQ(std::string(chunk, unknown.change(chunk, 10, 0xFF)),
              "#10\n1!\n1\"\n1#\n1$\n1%\n1&\n1'\n1(\n");
    // The vector too starts unknown, then takes its first value whole.
    VcdEncoder unknownVector(true);
    EXPECT_EQ(std::string(chunk, unknownVector.start(chunk, std::nullopt)),
              "#0\n$dumpvars\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\nbx )\n$end\n");
    EXPECT_EQ(std::string(chunk, unknownVector.change(chunk, 10, 0x00)),
              "#10\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\nb00000000 )\n");
}

// A driver on the virtual port with a dump, on a simulated clock.
class Dump : public ::testing::Test
{
protected:
    void start(const std::string &file)
    {
        system.files["/opt/moradel/tavrenio.sys"] = file;
        system.now = 5000;
        driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
        ASSERT_TRUE(driver) << error.reason.italian();
    }
    void writeAt(std::uint64_t microseconds, DWORD value, WORD port = 0x378, DWORD width = 0)
    {
        system.now = 5000 + microseconds;
        EXPECT_TRUE(driver->write(port, width, value));
    }
    std::string &dump() { return system.files["/opt/moradel/dump.vcd"]; }

    FakeLinuxSystem system;
    DriverError error;
    std::unique_ptr<PortDriver> driver;
};

TEST_F(Dump, EveryChangeOfTheDataLinesIsWrittenThroughAndTheStopEndsIt)
{
    system.files["/opt/moradel/dump.vcd"] = "an older dump\n";
    start("port = virtual\nvcd = dump.vcd\n");
    EXPECT_THAT(dump(), StartsWith("$version Moradel 2.0 $end\n$comment Porta virtuale a 378"));
    EXPECT_THAT(dump(), HasSubstr("$enddefinitions $end\n#0\n$dumpvars\n0!\n"));
    EXPECT_THAT(dump(), Not(HasSubstr("dati"))); // no vector unless asked for
    EXPECT_THAT(driver->description().italian(), HasSubstr("VCD in /opt/moradel/dump.vcd"));

    const std::size_t header = dump().size();
    writeAt(1000, 0x01);
    EXPECT_EQ(dump().substr(header), "#1000\n1!\n"); // written at once, not at the end
    writeAt(2000, 0x01);                             // no change
    writeAt(2500, 0xFF, 0x37A);                      // the control register
    writeAt(3000, 0x0200, 0x377, 1);                 // the high byte reaches the data register
    writeAt(4000, 0x04030201, 0x376, 2);
    // A write the file refuses is lost; the port still gets it.
    system.writeError = ENOSPC;
    writeAt(4500, 0x08);
    EXPECT_EQ(driver->virtualPort()->registers()[0], 0x08);
    system.writeError = 0;
    writeAt(5000, 0x00);
    system.now = 5000 + 7000;
    driver.reset();
    // The lost change is left out; the next is written from what the file holds.
    EXPECT_EQ(dump().substr(header),
              "#1000\n1!\n#3000\n0!\n1\"\n#4000\n1!\n#5000\n0!\n0\"\n#7000\n");
}

TEST_F(Dump, TheVectorOnRequestAndClearFailures)
{
    start("port = virtual\nbase = 278\nvcd = dump.vcd\nvcdbus = yes\n");
    EXPECT_THAT(dump(), HasSubstr("$scope module porta_278 $end\n"));
    EXPECT_THAT(dump(), HasSubstr("$var wire 8 ) dati [7:0] $end\n"));
    EXPECT_THAT(dump(), HasSubstr("b00000000 )\n$end\n"));
    driver.reset();

    system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\nvcd = nowhere/dump.vcd\n";
    EXPECT_FALSE(PortDriver::start(system, "/opt/moradel/tavrenio.sys", error));
    EXPECT_EQ(error.code, platform::ERROR_PATH_NOT_FOUND);
    EXPECT_THAT(error.reason.italian(), HasSubstr("correggere vcd in tavrenio.sys"));

    system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\nvcd = d.vcd\nvcdbus = forse\n";
    EXPECT_FALSE(PortDriver::start(system, "/opt/moradel/tavrenio.sys", error));
    EXPECT_EQ(error.code, platform::ERROR_BAD_FORMAT);
    EXPECT_THAT(error.reason.italian(), HasSubstr("usare yes o no"));
}

TEST_F(Dump, PpdevDumpsItsBaseFromAnUnknownStart)
{
    system.files["/proc/sys/dev/parport/parport0/base-addr"] = "888\t1912\n";
    start("port = ppdev\nvcd = /tmp/dump.vcd\n");
    const std::string &text = system.files["/tmp/dump.vcd"];
    EXPECT_THAT(text, HasSubstr("porta_378"));
    EXPECT_THAT(text, HasSubstr("#0\n$dumpvars\nx!\n"));
}

// The line back ends dump their data register at base, from an unknown start too.
TEST_F(Dump, GpioAndFtdiDumpTheirDataRegister)
{
    system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8};
    start("port = gpio\nlines = 0 1 2 3\nbase = 2F8\nvcd = /tmp/gpio.vcd\n");
    writeAt(10, 0x05, 0x2F8);
    EXPECT_THAT(system.files["/tmp/gpio.vcd"], HasSubstr("porta_2F8"));
    EXPECT_THAT(system.files["/tmp/gpio.vcd"], HasSubstr("#0\n$dumpvars\nx!\n"));
    EXPECT_THAT(system.files["/tmp/gpio.vcd"], HasSubstr("#10\n1!\n"));
    driver.reset();

    system.ftdiAdapters.insert("i:0x0403:0x6001");
    start("port = ftdi\nvcd = /tmp/ftdi.vcd\n");
    EXPECT_THAT(system.files["/tmp/ftdi.vcd"], HasSubstr("porta_378"));
}

// The states that a dump read back gives: (time, value of D0 to D7) at every change, and last
// the time that ends it with -1.
using States = std::vector<std::pair<std::uint64_t, int>>;

States readBack(const std::string &text, bool vector = false,
                const VcdLineNames &names = DataLineNames)
{
    std::istringstream in(text);
    std::string token;
    std::map<std::string, int> lineOf; // identifier -> bit, 8 for the vector
    std::string declaration;
    while (in >> token && token != "$enddefinitions") {
        if (token == "$var") {
            std::string type, width, id, name;
            in >> type >> width >> id >> name;
            const auto named = std::find(names.begin(), names.end(), name);
            if (width == "1" && named != names.end())
                lineOf[id] = int(named - names.begin());
            else if (width == "8")
                lineOf[id] = 8;
        }
    }
    States states;
    int value = 0;
    int vectorValue = 0;
    std::uint64_t time = 0;
    bool open = false;
    const auto close = [&] {
        const int shown = vector ? vectorValue : value;
        if (open && (states.empty() || states.back().second != shown))
            states.push_back({time, shown});
    };
    while (in >> token) {
        if (token[0] == '#') {
            close();
            time = std::stoull(token.substr(1));
            open = true;
        } else if (token[0] == 'b') {
            std::string id;
            in >> id;
            vectorValue = int(std::strtol(token.c_str() + 1, nullptr, 2));
        } else if (token[0] == '0' || token[0] == '1') {
            const auto found = lineOf.find(token.substr(1));
            if (found != lineOf.end() && found->second < 8)
                value = (value & ~(1 << found->second)) | ((token[0] - '0') << found->second);
        }
    }
    // The last timestamp only ends the last state.
    states.push_back({time, -1});
    return states;
}

void run(const std::string &command)
{
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
}

bool haveTool(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wave drive forward, half steps backward, two writes in one microsecond, a stop that leaves a
// phase on the port; then what sigrok-cli and GTKWave read back.
TEST_F(Dump, ReadBackBySigrokAndGtkwave)
{
    ASSERT_TRUE(haveTool("sigrok-cli") && haveTool("vcd2fst") && haveTool("fst2vcd"))
        << "sigrok-cli and gtkwave are installed by scripts/deps.sh";
    for (const bool vector : {false, true}) {
        start(std::string("port = virtual\nvcd = dump.vcd\n") + (vector ? "vcdbus = yes\n" : ""));
        States expected = {{0, 0}};
        std::uint64_t time = 700;
        const auto write = [&](BYTE value) {
            writeAt(time, value);
            if (expected.back().first == time) {
                expected.back().second = value;
                if (expected[expected.size() - 2].second == value)
                    expected.pop_back();
            } else if (expected.back().second != value)
                expected.push_back({time, value});
        };
        for (const int phase : {0x01, 0x02, 0x04, 0x08, 0x01, 0x02}) {
            write(BYTE(phase));
            time += 2000;
        }
        for (const int phase : {0x03, 0x01, 0x09, 0x08, 0x0C, 0x04, 0x06, 0x02, 0x03}) {
            write(BYTE(phase));
            time += 1000;
        }
        write(0x80); // two writes within one microsecond: the second stays
        write(0x03);
        time += 3;
        write(0x00); // "&STOP", then the run's last phase
        time += 1;
        write(0x06);
        time += 10'000;
        system.now = 5000 + time;
        driver.reset();
        expected.push_back({time, -1});

        support::TempDir folder;
        support::writeFile(folder.file("dump.vcd"), dump());
        if (!vector) {
            run("sigrok-cli -I vcd -i " + folder.file("dump.vcd") + " -O vcd -o " +
                folder.file("sigrok.vcd") + " 2>" + folder.file("sigrok.err"));
            EXPECT_EQ(readBack(support::readFile(folder.file("sigrok.vcd"))), expected);
        }
        run("vcd2fst " + folder.file("dump.vcd") + " " + folder.file("dump.fst") + " >/dev/null");
        run("fst2vcd " + folder.file("dump.fst") + " >" + folder.file("gtkwave.vcd"));
        const std::string gtkwave = support::readFile(folder.file("gtkwave.vcd"));
        EXPECT_EQ(readBack(gtkwave), expected) << "vector " << vector;
        if (vector) {
            EXPECT_EQ(readBack(gtkwave, true), expected);
        }
    }
}

TEST(HistoryDumpTest, TheRecentWritesFromAMillisecondBeforeTheOldestHeld)
{
    WriteHistory history(4, 0x00);
    for (const auto &[time, data] : std::vector<std::pair<std::uint64_t, BYTE>>{
             {10'000, 0x01}, {12'000, 0x02}, {14'000, 0x04}, {16'000, 0x08}, {18'000, 0x01}})
        history.record(time, data);
    const std::string text = dumpHistory(history, 0x378, 30'000, false);
    EXPECT_THAT(text, HasSubstr("tempo 0 = 11000 us dall'avvio del driver"));
    const States expected = {{0, 0x01},    {1000, 0x02}, {3000, 0x04},
                             {5000, 0x08}, {7000, 0x01}, {19'000, -1}};
    EXPECT_EQ(readBack(text), expected);

    ASSERT_TRUE(haveTool("sigrok-cli"));
    support::TempDir folder;
    support::writeFile(folder.file("ring.vcd"), text);
    run("sigrok-cli -I vcd -i " + folder.file("ring.vcd") + " -O vcd -o " +
        folder.file("sigrok.vcd") + " 2>/dev/null");
    EXPECT_EQ(readBack(support::readFile(folder.file("sigrok.vcd"))), expected);

    // Nothing written yet: the present value, up to now.
    WriteHistory empty(4, 0x05);
    EXPECT_EQ(readBack(dumpHistory(empty, 0x378, 500, true)), (States{{0, 0x05}, {500, -1}}));
}

// The names of the 1-bit wires that a dump declares, in order.
std::vector<std::string> wireNames(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> names;
    for (std::string token; in >> token && token != "$enddefinitions";) {
        std::string type, width, id, name;
        if (token == "$var" && in >> type >> width >> id >> name && width == "1")
            names.push_back(name);
    }
    return names;
}

// A history with two lines changing in one microsecond and one write that changes nothing.
WriteHistory namedHistory()
{
    WriteHistory history(4, 0x00);
    for (const auto &[time, data] : std::vector<std::pair<std::uint64_t, BYTE>>{
             {10'000, 0x01}, {12'000, 0x06}, {12'000, 0x84}, {16'000, 0x08}, {18'000, 0x01}})
        history.record(time, data);
    return history;
}

// Without names, and with the names of every mode but step/dir, the dump is the one the program
// has always written, byte for byte.
TEST(HistoryDumpTest, WithoutNamesTheLinesAreD0ToD7ByteForByte)
{
    const WriteHistory history = namedHistory();
    const std::string text = dumpHistory(history, 0x378, 30'000, true);
    EXPECT_EQ(text, "$version Moradel 2.0 $end\n"
                    "$comment Moradel, porta virtuale a 378: scritture registrate; tempo 0 = "
                    "11000 us dall'avvio del driver $end\n"
                    "$timescale 1 us $end\n"
                    "$scope module porta_378 $end\n"
                    "$var wire 1 ! D0 $end\n"
                    "$var wire 1 \" D1 $end\n"
                    "$var wire 1 # D2 $end\n"
                    "$var wire 1 $ D3 $end\n"
                    "$var wire 1 % D4 $end\n"
                    "$var wire 1 & D5 $end\n"
                    "$var wire 1 ' D6 $end\n"
                    "$var wire 1 ( D7 $end\n"
                    "$var wire 8 ) dati [7:0] $end\n"
                    "$upscope $end\n"
                    "$enddefinitions $end\n"
                    "#0\n$dumpvars\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\nb00000001 )\n$end\n"
                    "#1000\n0!\n1\"\n1#\nb00000110 )\n0\"\n1(\nb10000100 )\n"
                    "#5000\n0#\n1$\n0(\nb00001000 )\n"
                    "#7000\n1!\n0$\nb00000001 )\n"
                    "#19000\n");
    platform::OutputConfig halfSteps;
    halfSteps.mode = platform::OutputMode::HalfSteps;
    halfSteps.lines = {0, 1, 2, false}; // lines a step/dir section would name, unused here
    for (const platform::OutputConfig &config : {platform::OutputConfig{}, halfSteps})
        EXPECT_EQ(dumpHistory(history, 0x378, 30'000, true, platform::LineNames(config)), text);
}

// In step/dir mode STEP, DIR and EN name their lines, in the recent writes' dump and in the
// driver's own, the other lines keep their names, and the values are the same; sigrok-cli and
// GTKWave read the names back.
TEST(HistoryDumpTest, StepDirNamesTheirLinesInBothDumps)
{
    platform::OutputConfig config;
    config.mode = platform::OutputMode::StepDir;
    config.lines = {2, 5, 7, true};
    const VcdLineNames names = platform::LineNames(config);
    const std::vector<std::string> expectedNames = {"D0", "D1",  "STEP", "D3",
                                                    "D4", "DIR", "D6",   "EN"};
    const WriteHistory history = namedHistory();
    const std::string plain = dumpHistory(history, 0x378, 30'000, false);
    const std::string named = dumpHistory(history, 0x378, 30'000, false, names);
    EXPECT_EQ(wireNames(named), expectedNames);
    EXPECT_THAT(named, HasSubstr("$var wire 1 # STEP $end\n"));
    const auto body = [](const std::string &text) { return text.substr(text.find("$upscope")); };
    EXPECT_EQ(body(named), body(plain));
    const States expected = readBack(plain);
    EXPECT_EQ(readBack(named, false, names), expected);

    FakeLinuxSystem system;
    DriverError error;
    system.now = 100;
    auto dump =
        VcdDump::open(system, "/tmp/named.vcd", 100, 0x378, BYTE(0), true, "prova", error, names);
    ASSERT_TRUE(dump) << error.reason.italian();
    system.now = 600;
    dump->record(0x378, 0, 0x04);
    dump.reset();
    auto unnamed =
        VcdDump::open(system, "/tmp/plain.vcd", 100, 0x378, BYTE(0), true, "prova", error);
    ASSERT_TRUE(unnamed) << error.reason.italian();
    unnamed->record(0x378, 0, 0x04);
    unnamed.reset();
    EXPECT_EQ(wireNames(system.files["/tmp/named.vcd"]), expectedNames);
    EXPECT_EQ(wireNames(system.files["/tmp/plain.vcd"])[2], "D2");
    EXPECT_EQ(body(system.files["/tmp/named.vcd"]), body(system.files["/tmp/plain.vcd"]));

    ASSERT_TRUE(haveTool("sigrok-cli") && haveTool("vcd2fst") && haveTool("fst2vcd"));
    support::TempDir folder;
    support::writeFile(folder.file("named.vcd"), named);
    run("sigrok-cli -I vcd -i " + folder.file("named.vcd") + " -O vcd -o " +
        folder.file("sigrok.vcd") + " 2>/dev/null");
    const std::string sigrok = support::readFile(folder.file("sigrok.vcd"));
    EXPECT_EQ(wireNames(sigrok), expectedNames);
    EXPECT_EQ(readBack(sigrok, false, names), expected);
    run("vcd2fst " + folder.file("named.vcd") + " " + folder.file("named.fst") + " >/dev/null");
    run("fst2vcd " + folder.file("named.fst") + " >" + folder.file("gtkwave.vcd"));
    const std::string gtkwave = support::readFile(folder.file("gtkwave.vcd"));
    EXPECT_EQ(wireNames(gtkwave), expectedNames);
    EXPECT_EQ(readBack(gtkwave, false, names), expected);
}

} // namespace
