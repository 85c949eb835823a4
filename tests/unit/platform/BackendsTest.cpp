// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DirectPort.h"
#include "platform/linux/driver/PortDriver.h"
#include "platform/linux/driver/PortTrace.h"
#include "platform/linux/driver/PpdevPort.h"
#include "platform/linux/driver/VirtualPort.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace backends;
using support::FakeLinuxSystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct Write
{
    WORD port;
    DWORD width;
    DWORD value;
};

TEST(VirtualPortTest, KeepsTheBytesThatLandOnItsRegisters)
{
    FakeLinuxSystem system;
    VirtualPort port(0x378, system, 0);
    port.write(0x378, 0, 0x5A);
    port.write(0x379, 1, 0xBBAA);     // status, control
    port.write(0x37E, 2, 0x44332211); // the last two registers, then beyond
    port.write(0x377, 1, 0xEEFF);     // one byte below, one on data
    port.write(0x400, 0, 0x99);       // elsewhere
    EXPECT_THAT(port.registers(), ElementsAre(0xEE, 0xAA, 0xBB, 0, 0, 0, 0x11, 0x22));

    VirtualPort top(0xFFFE, system, 0);
    top.write(0xFFFE, 2, 0x44332211); // the I/O space ends at FFFF
    EXPECT_THAT(top.registers(), ElementsAre(0x11, 0x22, 0, 0, 0, 0, 0, 0));
}

TEST(VirtualPortTest, KeepsTheRecentDataWritesWithTheirTimesOnRequest)
{
    FakeLinuxSystem system;
    system.now = 1000;
    VirtualPort port(0x378, system, 1000);
    port.write(0x378, 0, 0x05);
    EXPECT_EQ(port.history(), nullptr);

    port.keepHistory(true);
    const WriteHistory &history = *port.history();
    EXPECT_EQ(history.count(), 0u);
    EXPECT_EQ(history.before(), 0x05);
    system.now = 1500;
    port.write(0x378, 0, 0x01);
    port.write(0x379, 0, 0x77); // status: not a data line
    system.now = 1600;
    port.write(0x377, 1, 0x0200); // its high byte lands on data
    ASSERT_EQ(history.count(), 2u);
    EXPECT_EQ(history.at(0).microseconds, 500u);
    EXPECT_EQ(history.at(0).data, 0x01);
    EXPECT_EQ(history.at(1).microseconds, 600u);
    EXPECT_EQ(history.at(1).data, 0x02);

    // Full: the oldest give way, and the value before the oldest held is known.
    const std::uint64_t total = history.capacity() + 5;
    for (std::uint64_t i = 2; i < total; ++i) {
        system.now = 1000 + 1000 * i;
        port.write(0x378, 0, DWORD(i & 0xFF));
    }
    EXPECT_EQ(history.count(), total);
    EXPECT_EQ(history.first(), 5u);
    EXPECT_EQ(history.before(), 4);
    EXPECT_EQ(history.at(5).data, 5);
    EXPECT_EQ(history.at(total - 1).microseconds, 1000 * (total - 1));

    port.keepHistory(false);
    EXPECT_EQ(port.history(), nullptr);
}

class Ppdev : public ::testing::Test
{
protected:
    std::unique_ptr<PpdevPort> open(std::optional<WORD> base = 0x378,
                                    const std::string &device = "/dev/parport0")
    {
        auto port = PpdevPort::open(system, device, base, error);
        return port;
    }
    FakeLinuxSystem system;
    DriverError error;
};

TEST_F(Ppdev, ClaimsForwardAndReleasesAtTheEnd)
{
    {
        auto port = open();
        ASSERT_TRUE(port);
        EXPECT_THAT(system.calls, ElementsAre("open /dev/parport0", "claim", "forward"));
        system.calls.clear();
    }
    EXPECT_THAT(system.calls, ElementsAre("release", "close 3"));
}

TEST_F(Ppdev, ForwardsTheDataAndControlRegistersOnly)
{
    const struct
    {
        Write write;
        std::vector<std::string> calls;
    } cases[] = {
        {{0x378, 0, 0x5A}, {"data 5A"}},
        {{0x37A, 0, 0x0C}, {"control 0C"}},
        {{0x379, 0, 0xFF}, {}},            // status: read-only
        {{0x378, 1, 0x0C5A}, {"data 5A"}}, // status byte dropped
        {{0x378, 2, 0x110C225A}, {"data 5A", "control 0C"}},
        {{0x377, 1, 0x5A00}, {"data 5A"}}, // straddles into data
        {{0x278, 0, 0x01}, {}},            // another port
    };
    auto port = open();
    for (const auto &c : cases) {
        system.calls.clear();
        port->write(c.write.port, c.write.width, c.write.value);
        EXPECT_EQ(system.calls, c.calls) << std::hex << c.write.port << " " << c.write.value;
    }
    EXPECT_EQ(port->failure().italian(), "");

    // A card taken away: the writes fail, and the failure says so.
    system.parportWriteError = ENODEV;
    port->write(0x378, 2, 0x0000FF01);
    EXPECT_EQ(port->failure().italian(),
              "Attenzione: 2 scritture non sono arrivate alla porta /dev/parport0 "
              "(dispositivo inesistente): se la scheda è stata tolta, rimetterla "
              "e riavviare Moradel.");
}

TEST_F(Ppdev, BaseComesFromProcWhenNotGiven)
{
    system.parports.insert("/dev/parport1");
    system.files["/proc/sys/dev/parport/parport1/base-addr"] = "632\t1656\n";
    auto port = open(std::nullopt, "/dev/parport1");
    ASSERT_TRUE(port) << error.reason.italian();
    EXPECT_EQ(port->base(), 0x278);

    EXPECT_EQ(parportBaseFile("/dev/parport12"), "/proc/sys/dev/parport/parport12/base-addr");
    EXPECT_EQ(parportBaseFile("/dev/lp0"), "");
    EXPECT_EQ(parportBaseFile("/dev/parportX"), "");
}

TEST_F(Ppdev, PortHeldByAnotherProgramIsBusyAtOnce)
{
    // The kernel's claim would sleep until the holder lets go: the start must not wait for it.
    system.files["/proc/sys/dev/parport/parport0/devices/active"] = "ppdev0\n";
    EXPECT_FALSE(open());
    EXPECT_EQ(error.code, ERROR_BUSY);
    EXPECT_THAT(error.reason.italian(), HasSubstr("ppdev0"));
    EXPECT_THAT(system.calls, ElementsAre("open /dev/parport0", "close 3"));

    system.calls.clear();
    system.files["/proc/sys/dev/parport/parport0/devices/active"] = "none\n";
    const auto port = open();
    EXPECT_TRUE(port) << error.reason.italian();
    EXPECT_THAT(system.calls, ElementsAre("open /dev/parport0", "claim", "forward"));
}

TEST_F(Ppdev, EveryFailureAfterTheOpenGivesTheDeviceBack)
{
    const struct
    {
        const char *name;
        std::function<void(FakeLinuxSystem &)> setUp;
        std::optional<WORD> base;
        DWORD code;
    } cases[] = {
        {"base unreadable", [](FakeLinuxSystem &) {}, std::nullopt, platform::ERROR_BAD_FORMAT},
        {"base garbage",
         [](FakeLinuxSystem &s) { s.files["/proc/sys/dev/parport/parport0/base-addr"] = "x"; },
         std::nullopt, platform::ERROR_BAD_FORMAT},
        {"claim refused", [](FakeLinuxSystem &s) { s.claimError = EBUSY; }, 0x378, ERROR_BUSY},
        {"direction refused", [](FakeLinuxSystem &s) { s.forwardError = EIO; }, 0x378,
         ERROR_GEN_FAILURE},
        {"no port behind it",
         [](FakeLinuxSystem &s) { s.parportOpenErrors["/dev/parport0"] = ENXIO; }, 0x378,
         platform::ERROR_DEVICE_NOT_CONNECTED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinuxSystem sys;
        c.setUp(sys);
        DriverError e;
        EXPECT_FALSE(PpdevPort::open(sys, "/dev/parport0", c.base, e));
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.reason.italian().empty());
        EXPECT_THAT(sys.openFds(), IsEmpty());
        const bool claimed =
            std::find(sys.calls.begin(), sys.calls.end(), "claim") != sys.calls.end() &&
            c.code != ERROR_BUSY;
        EXPECT_EQ(std::count(sys.calls.begin(), sys.calls.end(), "release"), claimed ? 1 : 0);
    }
}

TEST(DirectPortTest, HoldsThePermissionForTheAllowedRangeOnly)
{
    FakeLinuxSystem system;
    DriverError error;
    {
        auto port = DirectPort::open(system, {0x378, 0x37A}, error);
        ASSERT_TRUE(port);
        const struct
        {
            Write write;
            std::vector<std::string> calls;
        } cases[] = {
            {{0x378, 0, 0x1A5}, {"outb 378 A5"}},
            {{0x37A, 0, 0x0C}, {"outb 37A 0C"}},
            {{0x379, 1, 0x12345}, {"outw 379 2345"}},
            {{0x37A, 1, 0x1234}, {}},     // would touch 37B
            {{0x378, 2, 0x12345678}, {}}, // would touch 37B
            {{0x377, 0, 0x01}, {}},
            {{0x3BC, 0, 0x01}, {}},
        };
        for (const auto &c : cases) {
            system.calls.clear();
            port->write(c.write.port, c.write.width, c.write.value);
            EXPECT_EQ(system.calls, c.calls) << std::hex << c.write.port;
        }

        // The permission belongs to the thread that took it.
        system.calls.clear();
        std::thread([&] { port->write(0x378, 0, 1); }).join();
        EXPECT_THAT(system.calls, IsEmpty());
    }
    EXPECT_EQ(system.calls.back(), "ioperm 378 3 off");

    FakeLinuxSystem wide;
    auto all = DirectPort::open(wide, {0, 0xFFFF}, error);
    ASSERT_TRUE(all);
    EXPECT_THAT(wide.calls, ElementsAre("ioperm 0 65536 on"));
    all->write(0xFFFE, 2, 1); // past the end of the I/O space
    EXPECT_EQ(wide.calls.size(), 1u);
}

TEST(PortTraceTest, FormatsOneLinePerWrite)
{
    const struct
    {
        std::uint64_t time;
        Write write;
        const char *line;
    } cases[] = {
        {1534, {0x378, 0, 1}, "1534 378 0 00000001\n"},
        {0, {0, 2, 0xFFFFFFFF}, "0 0 2 FFFFFFFF\n"},
        {18446744073709551615u, {0xFFFF, 1, 0xABCD}, "18446744073709551615 FFFF 1 0000ABCD\n"},
        {10, {0x3BC, 0, 0xA5}, "10 3BC 0 000000A5\n"},
    };
    for (const auto &c : cases) {
        char buffer[PortTrace::MaxLineLength];
        const auto length =
            PortTrace::formatLine(buffer, c.time, c.write.port, c.write.width, c.write.value);
        EXPECT_EQ(std::string(buffer, length), c.line);
    }
}

TEST(PortTraceTest, DriverTracesEveryWriteItAcceptsInMicrosecondsSinceItsStart)
{
    FakeLinuxSystem system;
    system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\ntrace = trace.txt\n";
    system.files["/opt/moradel/trace.txt"] = "earlier\n";
    system.now = 1000;
    DriverError error;
    auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
    ASSERT_TRUE(driver) << error.reason.italian();

    system.now = 2534;
    EXPECT_TRUE(driver->write(0x378, 0, 1));
    EXPECT_FALSE(driver->write(0x378, 3, 1));
    system.now = 2600;
    EXPECT_TRUE(driver->write(0x37A, 2, 0xC0FFEE));
    EXPECT_EQ(system.files["/opt/moradel/trace.txt"],
              "earlier\n1534 378 0 00000001\n1600 37A 2 00C0FFEE\n");

    // A trace that can no longer be written loses lines, never the write.
    system.writeError = ENOSPC;
    EXPECT_TRUE(driver->write(0x378, 0, 0x42));
    EXPECT_EQ(driver->virtualPort()->registers()[0], 0x42);
    EXPECT_THAT(driver->description().italian(), ::testing::HasSubstr("/opt/moradel/trace.txt"));
}

// The driver file asks for the finer stamps; any other answer than yes or no stops the start.
TEST(PortTraceTest, TheDriverFileAsksForTheFinerStamps)
{
    const struct
    {
        const char *line;
        bool starts;
        bool fine;
    } cases[] = {{"", true, false},
                 {"tracens = no\n", true, false},
                 {"TraceNs = YES\n", true, true},
                 {"tracens = forse\n", false, false}};
    for (const auto &c : cases) {
        FakeLinuxSystem system;
        system.files["/opt/moradel/tavrenio.sys"] =
            std::string("port = virtual\ntrace = trace.txt\n") + c.line;
        system.now = 1000;
        DriverError error;
        auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
        ASSERT_EQ(bool(driver), c.starts) << c.line << error.reason.italian();
        if (!driver) {
            EXPECT_EQ(error.code, platform::ERROR_BAD_FORMAT);
            EXPECT_THAT(error.reason.italian(), ::testing::HasSubstr("tracens 'forse' non valido"));
            continue;
        }
        system.now = 2534;
        EXPECT_TRUE(driver->write(0x378, 0, 1));
        EXPECT_THAT(system.files["/opt/moradel/trace.txt"],
                    ::testing::MatchesRegex(c.fine ? "[0-9]+\\.[0-9][0-9][0-9] 378 0 00000001\n"
                                                   : "1534 378 0 00000001\n"))
            << c.line;
    }
}

std::uint64_t fineClockNow = 0;

std::uint64_t fineClock() noexcept
{
    return fineClockNow;
}

// On request, the time to the nanosecond, as microseconds with three decimals whose whole part
// is the time the line has without them; without the request, the line as always.
TEST(PortTraceTest, FinerStampsOnlyOnRequest)
{
    FakeLinuxSystem system;
    DriverError error;
    system.now = 5000;
    auto fine =
        PortTrace::open(system, "/tmp/fine.txt", 5000, error, TraceStamp::Nanoseconds, fineClock);
    auto plain = PortTrace::open(system, "/tmp/plain.txt", 5000, error);
    ASSERT_TRUE(fine && plain) << error.reason.italian();
    const struct
    {
        std::uint64_t ns;
        WORD port;
        DWORD width;
        DWORD value;
    } writes[] = {
        {4'999'999, 0x378, 0, 0x01},             // before the start: 0
        {5'000'000 + 1'534'007, 0x378, 0, 0x01}, // 1534.007 µs
        {5'000'000 + 1'534'999, 0x378, 0, 0x00}, // the same microsecond
        {5'000'000 + 1'600'250, 0x37A, 2, 0xC0FFEE},
        {5'000'000 + 123'456'789'012, 0xFFFF, 1, 0xFFFFFFFF},
    };
    for (const auto &write : writes) {
        fineClockNow = write.ns;
        system.now = std::max<std::uint64_t>(write.ns / 1000, 5000);
        fine->record(write.port, write.width, write.value);
        plain->record(write.port, write.width, write.value);
    }
    EXPECT_EQ(system.files["/tmp/fine.txt"], "0.000 378 0 00000001\n"
                                             "1534.007 378 0 00000001\n"
                                             "1534.999 378 0 00000000\n"
                                             "1600.250 37A 2 00C0FFEE\n"
                                             "123456789.012 FFFF 1 FFFFFFFF\n");
    EXPECT_EQ(system.files["/tmp/plain.txt"], "0 378 0 00000001\n"
                                              "1534 378 0 00000001\n"
                                              "1534 378 0 00000000\n"
                                              "1600 37A 2 00C0FFEE\n"
                                              "123456789 FFFF 1 FFFFFFFF\n");
    // The longest line fits.
    char line[PortTrace::MaxLineLength];
    EXPECT_LE(PortTrace::formatFineLine(line, ~std::uint64_t(0), 0xFFFF, 2, 0xFFFFFFFF),
              PortTrace::MaxLineLength);
    EXPECT_LE(PortTrace::formatLine(line, ~std::uint64_t(0), 0xFFFF, 2, 0xFFFFFFFF),
              PortTrace::MaxLineLength);
    // On the real clock, the one the driver's microseconds come from.
    auto &real = platform::realLinuxSystem();
    const std::uint64_t before = real.monotonicMicroseconds();
    const std::uint64_t ns = PortTrace::monotonicNanoseconds();
    EXPECT_LE(before, ns / 1000);
    EXPECT_LE(ns / 1000, real.monotonicMicroseconds());
}

TEST(PortTraceTest, RealFileIsCreatedThenAppendedAndFlushedPerLine)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("moradel-trace-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "trace.txt").string();
    auto &system = platform::realLinuxSystem();
    const auto read = [&] {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (int run = 0; run < 2; ++run) {
        DriverError error;
        auto trace = PortTrace::open(system, path, system.monotonicMicroseconds(), error);
        ASSERT_TRUE(trace) << error.reason.italian();
        trace->record(0x378, 0, DWORD(run));
        const std::string text = read(); // before the trace is closed
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), run + 1);
    }
    const std::string text = read();
    EXPECT_THAT(text, ::testing::MatchesRegex("[0-9]+ 378 0 00000000\n[0-9]+ 378 0 00000001\n"));
    std::filesystem::remove_all(folder);
}

// An output may name anything but the files the program keeps: those are left off, the port
// still opens, and the description says why.
TEST(DriverOutputs, ThatWouldWriteOverTheProgramsFilesAreLeftOff)
{
    const std::vector<ProgramFile> programFiles = {
        {"/opt/moradel/moradel.INI", platform::Text::Verbatim("il file delle impostazioni")},
        {"/home/user/sequenza_temp.txt",
         platform::Text::Verbatim("il file di lavoro della sequenza")},
    };
    const struct
    {
        const char *lines;
        bool traceOn;
        bool vcdOn;
        const char *reason;
    } cases[] = {
        {"trace = tavrenio.sys", false, false,
         "Traccia disattivata: trace in tavrenio.sys indica /opt/moradel/tavrenio.sys, che è il "
         "file del driver: indicare un altro file."},
        {"vcd = moradel.INI", false, false,
         "VCD disattivato: vcd in tavrenio.sys indica /opt/moradel/moradel.INI, che è il file "
         "delle impostazioni: indicare un altro file."},
        {"trace = /home/user/./sequenza_temp.txt", false, false,
         "Traccia disattivata: trace in tavrenio.sys indica /home/user/./sequenza_temp.txt, che "
         "è il file di lavoro della sequenza: indicare un altro file."},
        {"trace = settings.lnk", false, false, "che è il file delle impostazioni"},
        {"trace = out.txt\nvcd = ../moradel/out.txt", true, false,
         "VCD disattivato: vcd in tavrenio.sys indica /opt/moradel/../moradel/out.txt, che è il "
         "file della traccia: indicare un altro file."},
        {"trace = out.txt\nvcd = out.vcd", true, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        FakeLinuxSystem system;
        const std::string driverFile = std::string("port = virtual\n") + c.lines + "\n";
        system.files["/opt/moradel/tavrenio.sys"] = driverFile;
        system.files["/opt/moradel/moradel.INI"] = "[Indirizzo porta]\r\n";
        system.links["/opt/moradel/settings.lnk"] = "/opt/moradel/moradel.INI";
        DriverError error;
        auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error, programFiles);
        ASSERT_TRUE(driver) << error.reason.italian();
        EXPECT_TRUE(driver->write(0x378, 0, 1));

        EXPECT_EQ(system.files["/opt/moradel/tavrenio.sys"], driverFile);
        EXPECT_EQ(system.files["/opt/moradel/moradel.INI"], "[Indirizzo porta]\r\n");
        EXPECT_EQ(system.files.count("/home/user/sequenza_temp.txt"), 0u);
        EXPECT_EQ(system.files.count("/opt/moradel/out.txt"), c.traceOn ? 1u : 0u);
        EXPECT_EQ(system.files.count("/opt/moradel/out.vcd"), c.vcdOn ? 1u : 0u);
        if (*c.reason)
            EXPECT_THAT(driver->description().italian(), HasSubstr(c.reason));
        else
            EXPECT_THAT(driver->description().italian(), Not(HasSubstr("disattivat")));
    }
}

TEST(DriverOutputs, TheRealSystemKnowsAFileByItsInodeOrItsResolvedPath)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("moradel-same-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_directory_symlink("real", folder / "alias");
    std::ofstream(folder / "real" / "moradel.INI") << "x";
    std::filesystem::create_hard_link(folder / "real" / "moradel.INI", folder / "hard.INI");
    auto &system = platform::realLinuxSystem();
    const auto same = [&](const char *a, const char *b) {
        return system.sameFile((folder / a).string(), (folder / b).string());
    };
    EXPECT_TRUE(same("real/moradel.INI", "hard.INI"));
    EXPECT_TRUE(same("real/moradel.INI", "alias/moradel.INI"));
    EXPECT_TRUE(same("alias/missing.txt", "real/../real/missing.txt")); // neither exists yet
    EXPECT_FALSE(same("real/moradel.INI", "real/missing.txt"));
    EXPECT_FALSE(same("real/a.txt", "real/b.txt"));
    // A dangling link names the file that opening it creates, through every link on the way.
    std::filesystem::create_symlink("real/fresh.INI", folder / "link.txt");
    std::filesystem::create_symlink("alias/../link.txt", folder / "chain.txt");
    std::filesystem::create_symlink("loop.txt", folder / "loop.txt");
    EXPECT_TRUE(same("link.txt", "real/fresh.INI"));
    EXPECT_TRUE(same("chain.txt", "alias/fresh.INI"));
    EXPECT_FALSE(same("link.txt", "real/moradel.INI"));
    EXPECT_FALSE(same("loop.txt", "real/fresh.INI"));
    std::filesystem::remove_all(folder);
}

TEST(DriverOutputs, AFifoThatNobodyReadsIsSaidSo)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("moradel-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "trace.fifo").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    DriverError error;
    EXPECT_FALSE(PortTrace::open(platform::realLinuxSystem(), path, 0, error));
    EXPECT_EQ(error.reason.italian(),
              "Nessun programma sta leggendo la FIFO " + path +
                  " (file di traccia): avviare prima il lettore o togliere trace "
                  "da tavrenio.sys.");
    std::filesystem::remove_all(folder);
}

} // namespace
