// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortDriverProtocol.h"
#include "platform/linux/driver/DirectPort.h"
#include "platform/linux/driver/FtdiPort.h"
#include "platform/linux/driver/GpioPort.h"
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

// Checks the port back ends (virtual, ppdev, direct I/O, GPIO, FTDI), the driver that picks one
// from its settings file, and the trace and dump outputs. Most tests run on a fake system that
// logs device calls as text, holds files in memory and has a clock set by hand, so exact call
// order and exact stamps can be compared; a few use the real system for links, FIFOs and flushing.
// A write or read names a port, a width code (0 byte, 1 word, 2 double word) and, for writes, a
// value whose lowest byte goes to the lowest address.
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
    // The word is split by address: the low byte AA lands on 379 and the high byte BB on 37A,
    // which is why the expected registers show AA before BB.
    port.write(0x379, 1, 0xBBAA);     // status, control
    port.write(0x37E, 2, 0x44332211); // the last two registers, then beyond
    // FF falls on 377, outside the block, and is dropped; EE lands on 378 and replaces the 5A
    // written first, so the order of these writes matters to the expected result.
    port.write(0x377, 1, 0xEEFF);     // one byte below, one on data
    port.write(0x400, 0, 0x99);       // elsewhere
    EXPECT_THAT(port.registers(), ElementsAre(0xEE, 0xAA, 0xBB, 0, 0, 0, 0x11, 0x22));

    VirtualPort top(0xFFFE, system, 0);
    // Only 11 and 22 fit at FFFE and FFFF. The other two bytes must not wrap round to address 0 or
    // spill into the registers that follow in the array.
    top.write(0xFFFE, 2, 0x44332211); // the I/O space ends at FFFF
    EXPECT_THAT(top.registers(), ElementsAre(0x11, 0x22, 0, 0, 0, 0, 0, 0));
}

TEST(VirtualPortTest, KeepsTheRecentDataWritesWithTheirTimesOnRequest)
{
    FakeLinuxSystem system;
    system.now = 1000;
    // The last argument is the start time, and history stamps are relative to it: a write at 1500
    // is recorded as 500.
    VirtualPort port(0x378, system, 1000);
    port.write(0x378, 0, 0x05);
    EXPECT_EQ(port.history(), nullptr);

    port.keepHistory(true);
    const WriteHistory &history = *port.history();
    EXPECT_EQ(history.count(), 0u);
    // Recording starts empty, but the value already on the data lines is kept as the one before
    // the first entry, so a reader knows the level from which the first recorded write departs.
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
    // Counting starts at 2 because two writes are already recorded, so each write's number equals
    // the i that made its data. With capacity + 5 writes in all, numbers 0 to 4 have been pushed
    // out.
    for (std::uint64_t i = 2; i < total; ++i) {
        system.now = 1000 + 1000 * i;
        port.write(0x378, 0, DWORD(i & 0xFF));
    }
    EXPECT_EQ(history.count(), total);
    // Write numbers are absolute and do not shift when old entries go: the oldest held is number
    // 5, and the value before it is the 4 that write number 4 left.
    EXPECT_EQ(history.first(), 5u);
    EXPECT_EQ(history.before(), 4);
    EXPECT_EQ(history.at(5).data, 5);
    EXPECT_EQ(history.at(total - 1).microseconds, 1000 * (total - 1));

    port.keepHistory(false);
    EXPECT_EQ(port.history(), nullptr);
}

// Opens a ppdev port on the fake system and keeps that system and the error for inspection. Ports
// are locals of the tests, so they are destroyed before the system they still call when releasing
// the device.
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
    // The inner block has ended, so these calls come from the port's destructor. The claim is
    // released before the descriptor is closed, since the release needs the descriptor still open.
    EXPECT_THAT(system.calls, ElementsAre("release", "close 3"));
}

TEST_F(Ppdev, ForwardsTheDataAndControlRegistersOnly)
{
    // Each write is taken apart byte by byte and only bytes landing on data or control reach the
    // device. For 0x110C225A at 378, 5A goes to data, 22 falls on status and is dropped, 0C goes
    // to control and 11 falls beyond at 37B.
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
    // One double word counts as two lost writes, because 01 for data and 00 for control are sent
    // separately and each fails; FF for the status register is never sent.
    port->write(0x378, 2, 0x0000FF01);
    EXPECT_EQ(port->failure().italian(),
              "Attenzione: 2 scritture non sono arrivate alla porta /dev/parport0 "
              "(dispositivo inesistente): se la scheda è stata tolta, rimetterla "
              "e riavviare Moradel.");
}

TEST_F(Ppdev, BaseComesFromProcWhenNotGiven)
{
    system.parports.insert("/dev/parport1");
    // The kernel gives decimal numbers, the base first: 632 is 0x278. The second number on the
    // line must not be taken for it.
    system.files["/proc/sys/dev/parport/parport1/base-addr"] = "632\t1656\n";
    auto port = open(std::nullopt, "/dev/parport1");
    ASSERT_TRUE(port) << error.reason.italian();
    EXPECT_EQ(port->base(), 0x278);

    EXPECT_EQ(parportBaseFile("/dev/parport12"), "/proc/sys/dev/parport/parport12/base-addr");
    // A name without a number after parport has no such kernel file, and an empty path says so
    // instead of pointing at a wrong one.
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
    // No claim appears between open and close: the holder is read from the kernel's file first,
    // and the descriptor is still given back when the start is refused.
    EXPECT_THAT(system.calls, ElementsAre("open /dev/parport0", "close 3"));

    system.calls.clear();
    // The word none is the file's way of saying that nobody holds the port, so it must not be
    // taken for a holder's name.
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
        // A fresh system for each case keeps one case's injected error and call log out of the
        // next.
        FakeLinuxSystem sys;
        c.setUp(sys);
        DriverError e;
        EXPECT_FALSE(PpdevPort::open(sys, "/dev/parport0", c.base, e));
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.reason.italian().empty());
        EXPECT_THAT(sys.openFds(), IsEmpty());
        // A refused claim may stand in the log just like a granted one, so the busy case is
        // excluded. A release is expected exactly when a claim was granted, as in the case where
        // setting the direction fails afterwards; releasing a port never claimed would be wrong
        // too.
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
        // The range check covers all the bytes of an access, and one byte outside refuses the
        // whole write; nothing is split as ppdev does. A word at 379 covers 379 and 37A and
        // passes, while the same word at 37A would reach 37B and is dropped. Values are cut to the
        // width, so 0x1A5 as a byte goes out as A5.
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
    // Destroying the port gives the permission back for the same 3 ports, 378 to 37A, that it
    // took.
    EXPECT_EQ(system.calls.back(), "ioperm 378 3 off");

    FakeLinuxSystem wide;
    auto all = DirectPort::open(wide, {0, 0xFFFF}, error);
    ASSERT_TRUE(all);
    EXPECT_THAT(wide.calls, ElementsAre("ioperm 0 65536 on"));
    // Even with all 65536 ports allowed, a double word at FFFE needs two addresses past FFFF, so
    // it is refused: the call count stays at the single ioperm.
    all->write(0xFFFE, 2, 1); // past the end of the I/O space
    EXPECT_EQ(wide.calls.size(), 1u);
}

TEST(PortTraceTest, FormatsOneLinePerWrite)
{
    // The line holds the time in decimal, the port in hex without padding, the width code, and the
    // value always as eight hex digits whatever the width.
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
        // The text is built from the returned length, so the check does not depend on a terminator
        // in the buffer.
        EXPECT_EQ(std::string(buffer, length), c.line);
    }
}

TEST(PortTraceTest, DriverTracesEveryWriteItAcceptsInMicrosecondsSinceItsStart)
{
    FakeLinuxSystem system;
    system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\ntrace = trace.txt\n";
    system.files["/opt/moradel/trace.txt"] = "earlier\n";
    // The driver takes its start time from this clock, and stamps count from it: the write at 2534
    // is traced as 1534. The relative name trace.txt is looked up beside the driver file, and the
    // earlier content must be kept.
    system.now = 1000;
    DriverError error;
    auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
    ASSERT_TRUE(driver) << error.reason.italian();

    system.now = 2534;
    EXPECT_TRUE(driver->write(0x378, 0, 1));
    // Width 3 is no valid code: the driver refuses the write and the trace gets no line for it.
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
    // Key and value are read without regard to case, and leaving the line out means no. An unknown
    // word stops the start with a format error instead of quietly choosing one of the two.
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
        // The fine stamp does not come from the clock set here, so only its shape can be checked:
        // digits, a point and exactly three decimals. The plain stamp is exact, 2534 - 1000 =
        // 1534.
        EXPECT_THAT(system.files["/opt/moradel/trace.txt"],
                    ::testing::MatchesRegex(c.fine ? "[0-9]+\\.[0-9][0-9][0-9] 378 0 00000001\n"
                                                   : "1534 378 0 00000001\n"))
            << c.line;
    }
}

// The fine clock is handed over as a function without arguments, so the time it returns has to be
// set through a variable outside it.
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
    // Start time for both traces, in microseconds: 5000, which is 5'000'000 on the nanosecond
    // clock.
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
        // Both clocks must tell the same moment for the whole parts to agree: 6'534'007 ns becomes
        // 6534 µs, giving 1534.007 in one trace and 1534 in the other. The lower bound of 5000
        // keeps the plain clock from running before the start, where the fine trace is expected to
        // clamp to 0.000.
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
    // All bits set in the time, with the widest port and value, gives the longest line either
    // format can produce, so a buffer of MaxLineLength is enough for any input.
    EXPECT_LE(PortTrace::formatFineLine(line, ~std::uint64_t(0), 0xFFFF, 2, 0xFFFFFFFF),
              PortTrace::MaxLineLength);
    EXPECT_LE(PortTrace::formatLine(line, ~std::uint64_t(0), 0xFFFF, 2, 0xFFFFFFFF),
              PortTrace::MaxLineLength);
    // On the real clock, the one the driver's microseconds come from.
    auto &real = platform::realLinuxSystem();
    const std::uint64_t before = real.monotonicMicroseconds();
    const std::uint64_t ns = PortTrace::monotonicNanoseconds();
    // The nanosecond reading is taken between two microsecond readings, so it can lie between them
    // only if both come from the same clock; a clock with another origin would fall outside.
    EXPECT_LE(before, ns / 1000);
    EXPECT_LE(ns / 1000, real.monotonicMicroseconds());
}

TEST(PortTraceTest, RealFileIsCreatedThenAppendedAndFlushedPerLine)
{
    // The process id in the name keeps runs going on at the same time out of each other's folder.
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
    // The first pass creates the file, the second opens it again and must append. The value
    // written is the pass number, so the final text also shows the order of the two lines.
    for (int run = 0; run < 2; ++run) {
        DriverError error;
        auto trace = PortTrace::open(system, path, system.monotonicMicroseconds(), error);
        ASSERT_TRUE(trace) << error.reason.italian();
        trace->record(0x378, 0, DWORD(run));
        // Reading through a separate stream while the trace is still open proves that each line
        // has left the trace's own buffer; a check after closing could not tell.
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
    // Files the driver must not overwrite, each with the wording that the refusal uses for it. The
    // driver file itself is not listed, yet it has to be protected as well.
    const std::vector<ProgramFile> programFiles = {
        {"/opt/moradel/moradel.INI", platform::Text::Verbatim("il file delle impostazioni")},
        {"/home/user/sequenza_temp.txt",
         platform::Text::Verbatim("il file di lavoro della sequenza")},
    };
    // The expected outcome of each settings text: which outputs are really opened, and a part of
    // the reason, empty when nothing is left off. Spellings vary on purpose: a relative name, a
    // path with a dot in it, a link and a path through the parent folder must all be recognised.
    // Where trace and dump name one file, the trace keeps it and the dump is left off.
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
        // A write is made before the files are compared, so an output wrongly opened would have
        // had the chance to change them.
        EXPECT_TRUE(driver->write(0x378, 0, 1));

        EXPECT_EQ(system.files["/opt/moradel/tavrenio.sys"], driverFile);
        EXPECT_EQ(system.files["/opt/moradel/moradel.INI"], "[Indirizzo porta]\r\n");
        // The work file does not exist here, so it can only be recognised by its path; it must not
        // be created by the trace either.
        EXPECT_EQ(system.files.count("/home/user/sequenza_temp.txt"), 0u);
        EXPECT_EQ(system.files.count("/opt/moradel/out.txt"), c.traceOn ? 1u : 0u);
        EXPECT_EQ(system.files.count("/opt/moradel/out.vcd"), c.vcdOn ? 1u : 0u);
        // With no reason expected, the stem without its ending is searched for, so that it catches
        // both the feminine form used for the trace and the masculine one used for the dump.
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
    // A hard link has a different path that no resolving brings back to the first, so only the
    // inode shows that the two are one file.
    std::filesystem::create_hard_link(folder / "real" / "moradel.INI", folder / "hard.INI");
    auto &system = platform::realLinuxSystem();
    const auto same = [&](const char *a, const char *b) {
        return system.sameFile((folder / a).string(), (folder / b).string());
    };
    EXPECT_TRUE(same("real/moradel.INI", "hard.INI"));
    EXPECT_TRUE(same("real/moradel.INI", "alias/moradel.INI"));
    EXPECT_TRUE(same("alias/missing.txt", "real/../real/missing.txt")); // neither exists yet
    // One file exists and the other does not, so they cannot be the same, although they share a
    // folder.
    EXPECT_FALSE(same("real/moradel.INI", "real/missing.txt"));
    EXPECT_FALSE(same("real/a.txt", "real/b.txt"));
    // A dangling link names the file that opening it creates, through every link on the way.
    std::filesystem::create_symlink("real/fresh.INI", folder / "link.txt");
    // This link goes through alias to real, up to the folder again and on to link.txt, which
    // points to real/fresh.INI. Both links therefore lead to a file that does not exist yet.
    std::filesystem::create_symlink("alias/../link.txt", folder / "chain.txt");
    // A link to itself never resolves; the comparison has to give up and answer no instead of
    // following it for ever.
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
    // Opening a FIFO for writing normally waits until somebody reads it. The open below has to
    // fail at once instead, with a message that tells the user to start the reader first.
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    DriverError error;
    EXPECT_FALSE(PortTrace::open(platform::realLinuxSystem(), path, 0, error));
    EXPECT_EQ(error.reason.italian(),
              "Nessun programma sta leggendo la FIFO " + path +
                  " (file di traccia): avviare prima il lettore o togliere trace "
                  "da tavrenio.sys.");
    std::filesystem::remove_all(folder);
}

namespace reads {

using platform::portdriver::StatusImage;

// A read's outcome in one comparable piece.
std::string shown(const PortInput &input)
{
    if (!input.done)
        return "failed";
    return FakeLinuxSystem::hex(input.value, 2) + "/" + FakeLinuxSystem::hex(input.inputs, 2);
}

TEST(PortInputs, TheStatusImageInvertsBusyOnly)
{
    EXPECT_EQ(StatusImage(0), 0x80);
    EXPECT_EQ(StatusImage(0x80), 0x00);
    EXPECT_EQ(StatusImage(0x48), 0xC8);
    // The loop goes up by 8 because the lowest three bits carry no input; it covers all 32
    // combinations of the five lines and checks that converting there and back loses nothing.
    for (int levels = 0; levels < 256; levels += 8)
        EXPECT_EQ(platform::portdriver::StatusLevels(StatusImage(BYTE(levels))), levels);
}

// The virtual machine: forward limit S5 at 3 steps, backward limit S4 at -2, home S3 at 0,
// emergency S6; the shaft moved as the motor window counts it, in every output mode.
TEST(PortInputs, TheVirtualSwitchesFollowTheShaftInEveryMode)
{
    VirtualSwitches switches;
    switches.forward = {5, 3};
    switches.backward = {4, -2};
    switches.home = {3, 0};
    switches.emergency = 6;
    // The position of a name is its data line, so STEP is D0 and DIR is D1, which is what the
    // bytes 0x01 and 0x02 in the step function rely on.
    const std::array<const char *, 8> stepDirNames = {"STEP", "DIR", "EN", "D3",
                                                      "D4",   "D5",  "D6", "D7"};
    struct Mode
    {
        const char *name;
        VirtualDriveLines drive;
        // The writes of one step forward from each of the positions a cycle goes through, and
        // of one step backward.
        std::vector<BYTE> cycle;
        bool stepDir;
    };
    const Mode modes[] = {
        {"full steps", {}, {0x01, 0x02, 0x04, 0x08}, false},
        {"half steps", {}, {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09}, false},
        {"step/dir", DriveLinesNamed(stepDirNames), {}, true},
    };
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        FakeLinuxSystem system;
        VirtualPort port(0x378, system, 0, switches, mode.drive);
        std::size_t phase = 0;
        // Makes one step in either direction, whatever the mode. A wave phase and a half-step
        // phase both count as one step of the shaft here, although the first turns the field twice
        // as far.
        const auto step = [&](int direction) {
            if (mode.stepDir) {
                const BYTE dir = direction > 0 ? 0x02 : 0x00;
                // The direction is put on its line before STEP rises, because the edge takes the
                // direction as it then stands. STEP goes low again afterwards, or the next call
                // would produce no rising edge.
                port.write(0x378, 0, dir);
                port.write(0x378, 0, BYTE(dir | 0x01)); // the rising edge steps
                port.write(0x378, 0, dir);
                return;
            }
            const std::size_t n = mode.cycle.size();
            // Adding the cycle's length first keeps the sum from going below zero when stepping
            // back: from phase 0 of 4, 0 + 4 - 1 is 3, the last phase.
            phase = (phase + n + std::size_t(direction)) % n;
            port.write(0x378, 0, mode.cycle[phase]);
        };
        if (!mode.stepDir)
            port.write(0x378, 0, mode.cycle[0]); // aligns: step 0
        // Home is tripped at the start; nothing else.
        EXPECT_EQ(shown(port.read(0x379, 0)), "88/78");
        // The steps build on each other, so their order matters. A switch stays tripped past its
        // position: the forward limit at 3 still reads 20 at 4, and home at 0 still reads 08 at -1
        // and -2, where the backward limit adds 10 and gives 98.
        const struct
        {
            int direction;
            std::int64_t at;
            const char *status;
        } path[] = {
            {+1, 1, "80/78"}, {+1, 2, "80/78"},  {+1, 3, "A0/78"}, // forward limit at 3
            {+1, 4, "A0/78"}, {-1, 3, "A0/78"},  {-1, 2, "80/78"},  {-1, 1, "80/78"},
            {-1, 0, "88/78"}, {-1, -1, "88/78"}, {-1, -2, "98/78"}, // home, backward limit
        };
        for (const auto &p : path) {
            step(p.direction);
            EXPECT_EQ(port.shaftSteps(), p.at);
            EXPECT_EQ(shown(port.read(0x379, 0)), p.status) << p.at;
        }
        port.setEmergency(true);
        // The emergency line S6 adds 40 to the 98 already there, and takes it away again when
        // released, without the shaft moving.
        EXPECT_EQ(shown(port.read(0x379, 0)), "D8/78");
        port.setEmergency(false);
        EXPECT_EQ(shown(port.read(0x379, 0)), "98/78");
        EXPECT_EQ(port.description().italian(),
                  "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in "
                  "memoria. Interruttori della macchina: finecorsa avanti = S5 3, finecorsa "
                  "indietro = S4 -2, home = S3 0, emergenza = S6.");
        // A word read from the data register carries the status in its high byte.
        const std::string word = shown(port.read(0x378, 1));
        EXPECT_EQ(word.substr(word.find('/')), "/7800");
    }
}

TEST(PortInputs, TheVirtualShaftIgnoresWhatMovesNoRotor)
{
    FakeLinuxSystem system;
    VirtualPort port(0x378, system, 0);
    port.write(0x378, 0, 0x01);
    port.write(0x378, 0, 0x04); // half a turn of the field: a jump, the rotor stays
    port.write(0x378, 0, 0x00); // no current
    port.write(0x378, 0, 0x05); // opposite coils cancel
    port.write(0x379, 0, 0x02); // not the data register
    EXPECT_EQ(port.shaftSteps(), 0);
    // The step is measured from where the rotor stayed, at the field of 0x01, and so goes forward.
    // Measured from the 0x04 of the jump it would have gone backward to -1.
    port.write(0x378, 0, 0x02);
    EXPECT_EQ(port.shaftSteps(), 1);
    port.write(0x378, 0, 0x21); // D5 is no coil
    EXPECT_EQ(port.shaftSteps(), 0);

    // STEP without a DIR line steps forward; a STEP held high steps once.
    VirtualPort driver(0x378, system, 0, {}, {2, -1});
    driver.write(0x378, 0, 0x04);
    driver.write(0x378, 0, 0x04);
    driver.write(0x378, 0, 0x00);
    driver.write(0x378, 0, 0x04);
    EXPECT_EQ(driver.shaftSteps(), 2);
}

TEST(PortInputs, AVirtualPortWithoutSwitchesHasNoInputs)
{
    FakeLinuxSystem system;
    VirtualPort port(0x378, system, 0);
    port.write(0x378, 0, 0x5A);
    // A write to the status register is kept among the registers but never comes back from a read:
    // status shows the input lines, here none, with BUSY at 1.
    port.write(0x379, 0, 0x33);
    // No line is assigned to the emergency button, so pressing it changes nothing that can be
    // read.
    port.setEmergency(true);
    EXPECT_EQ(shown(port.read(0x379, 0)), "80/00");
    EXPECT_EQ(shown(port.read(0x378, 0)), "5A/00");
    EXPECT_EQ(shown(port.read(0x400, 0)), "00/00");
    // What was written stays as written, for the motor window.
    EXPECT_EQ(port.registers()[1], 0x33);
    EXPECT_EQ(port.description().italian(), "Porta virtuale a 378: nessun hardware collegato, i "
                                            "valori scritti restano in memoria.");
}

TEST_F(Ppdev, ReadsTheStatusRegisterAsTheHardwareGivesIt)
{
    auto port = open();
    ASSERT_TRUE(port);
    system.calls.clear();
    system.parportStatus = 0x47; // S6 high, BUSY high (bit 7 clear), bits 0-2 as they come
    // The byte is passed on unchanged, since the hardware has already inverted BUSY; inverting it
    // again would report S7 wrongly. The mask F8 leaves out bits 0 to 2 even though their values
    // are kept.
    EXPECT_EQ(shown(port->read(0x379, 0)), "47/F8");
    EXPECT_EQ(shown(port->read(0x378, 0)), "00/00"); // data: no inputs, no ioctl
    EXPECT_EQ(shown(port->read(0x378, 1)), "4700/F800");
    // Three reads but two device calls: the data register holds no inputs, so reading it alone
    // does not trouble the device.
    EXPECT_THAT(system.calls, ElementsAre("status", "status"));
    EXPECT_EQ(port->failure().italian(), "");

    system.parportReadError = ENODEV;
    EXPECT_EQ(shown(port->read(0x379, 0)), "failed");
    // A word whose status half cannot be read fails as a whole, rather than handing back a value
    // that is half real. It counts as one failed reading, which makes two in the message.
    EXPECT_EQ(shown(port->read(0x378, 1)), "failed");
    EXPECT_EQ(port->failure().italian(),
              "Attenzione: 2 letture degli ingressi non sono riuscite (dispositivo inesistente).");
    // The writes go on all the same.
    port->write(0x378, 0, 0x01);
    EXPECT_EQ(system.calls.back(), "data 01");
}

TEST(DirectPortReads, ReadWithTheInstructionWithinTheAllowedRangeOnly)
{
    FakeLinuxSystem system;
    system.inPorts = {{0x378, 0x11}, {0x379, 0x7F}, {0x37A, 0x0C}};
    DriverError error;
    auto port = DirectPort::open(system, {0x378, 0x37A}, error);
    ASSERT_TRUE(port);
    system.calls.clear();
    EXPECT_EQ(shown(port->read(0x379, 0)), "7F/F8");
    // The word is read with a single 16-bit instruction: 11 from 378 in the low byte, 7F from 379
    // in the high byte, and the input mask moves up with the status byte.
    EXPECT_EQ(shown(port->read(0x378, 1)), "7F11/F800");
    EXPECT_EQ(shown(port->read(0x37A, 0)), "0C/00");
    EXPECT_EQ(shown(port->read(0x37A, 1)), "failed"); // 37B is not allowed
    EXPECT_EQ(shown(port->read(0x377, 0)), "failed");
    EXPECT_EQ(shown(port->read(0x378, 3)), "failed");
    PortInput elsewhere;
    // The read runs on another thread and is finished by the join before its result is looked at.
    std::thread([&] { elsewhere = port->read(0x379, 0); }).join();
    EXPECT_FALSE(elsewhere.done); // the permission covers its own thread only
    // Only the three allowed reads reached the hardware; the refused ones were stopped before any
    // instruction was issued.
    EXPECT_THAT(system.calls, ElementsAre("inb 379", "inw 378", "inb 37A"));

    // The base, when the driver file gives it, says where the status register is.
    auto based = DirectPort::open(system, {0x278, 0x37A}, error, 0x378);
    ASSERT_TRUE(based);
    // With the base at 378, address 279 is an ordinary port even though it is next to the start of
    // the allowed range, so its bits are not marked as inputs.
    EXPECT_EQ(shown(based->read(0x279, 0)), "FF/00");
    EXPECT_EQ(shown(based->read(0x379, 0)), "7F/F8");
}

// Holds a fake chip of 32 lines and opens ports on it with outputs 17, 18, 27 and 22 as D0 to D3.
// The inputs are listed from S3 to S7, an empty entry meaning a line that is not wired; the
// debounce is in milliseconds, 0 for none.
class GpioInputs : public ::testing::Test
{
protected:
    GpioInputs() { system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 32}; }

    std::unique_ptr<GpioPort> open(std::vector<std::optional<std::uint32_t>> inputs,
                                   std::uint32_t debounce = 0)
    {
        return GpioPort::open(system, "/dev/gpiochip0", {17, 18, 27, 22}, 0x378, error, inputs,
                              debounce);
    }

    FakeLinuxSystem system;
    DriverError error;
};

TEST_F(GpioInputs, TheInputsComeInTheOutputsRequestWithTheirEdgesAndDebounce)
{
    auto port = open({5, 6, std::nullopt, 13, 19}, 5);
    ASSERT_TRUE(port) << error.reason.italian();
    // Outputs and inputs are taken in a single request, and the chip is closed right after it
    // because the lines live on through the request's own descriptor.
    EXPECT_THAT(system.calls,
                ElementsAre("gpio open /dev/gpiochip0",
                            "gpio request 17 18 27 22 in 5 6 13 19 as moradel", "close 3"));
    ASSERT_EQ(system.gpioRequests.size(), 1u);
    const gpio_v2_line_request &request = system.gpioRequests[0];
    EXPECT_EQ(request.num_lines, 8u);
    EXPECT_THAT(std::vector<std::uint32_t>(request.offsets, request.offsets + 8),
                ElementsAre(17, 18, 27, 22, 5, 6, 13, 19));
    EXPECT_STREQ(request.consumer, "moradel");
    // Output is the default for all lines of the request, and the input flags replace it for the
    // lines in the mask.
    EXPECT_EQ(request.config.flags, GPIO_V2_LINE_FLAG_OUTPUT);
    ASSERT_EQ(request.config.num_attrs, 2u);
    EXPECT_EQ(request.config.attrs[0].attr.id, GPIO_V2_LINE_ATTR_ID_FLAGS);
    EXPECT_EQ(request.config.attrs[0].attr.flags, GPIO_V2_LINE_FLAG_INPUT |
                                                      GPIO_V2_LINE_FLAG_EDGE_RISING |
                                                      GPIO_V2_LINE_FLAG_EDGE_FALLING);
    // Masks count places in the request, not line numbers on the chip: the four outputs fill bits
    // 0 to 3 and the four wired inputs bits 4 to 7, hence F0. The unwired S5 takes no place.
    EXPECT_EQ(request.config.attrs[0].mask, 0xF0u);
    EXPECT_EQ(request.config.attrs[1].attr.id, GPIO_V2_LINE_ATTR_ID_DEBOUNCE);
    EXPECT_EQ(request.config.attrs[1].attr.debounce_period_us, 5000u);
    EXPECT_EQ(request.config.attrs[1].mask, 0xF0u);
    EXPECT_THAT(port->description().italian(),
                HasSubstr("Linee di stato: S3 = 5, S4 = 6, S6 = 13, S7 = 19, con l'antirimbalzo "
                          "del kernel di 5 ms."));

    // The outputs are set as before.
    system.calls.clear();
    port->write(0x378, 0, 0x05);
    // The value is 05 and the mask 0F, so a write touches only the output places and leaves the
    // inputs in the same request alone.
    EXPECT_THAT(system.calls, ElementsAre("gpio set 05/0F"));

    // No debounce asked for: none requested.
    auto plain = open({5});
    ASSERT_TRUE(plain);
    ASSERT_EQ(system.gpioRequests.size(), 2u);
    EXPECT_EQ(system.gpioRequests[1].config.num_attrs, 1u);
    // One input sits at place 4, giving the mask 10, and the single attribute left is the one for
    // the input flags.
    EXPECT_EQ(system.gpioRequests[1].config.attrs[0].mask, 0x10u);
}

TEST_F(GpioInputs, ReadsTheLinesAsTheStatusRegister)
{
    auto port = open({5, 6, std::nullopt, 13, 19});
    ASSERT_TRUE(port);
    system.calls.clear();
    // Nothing high: BUSY reads 1, as a low pin gives it.
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/D8");
    system.gpioLevels = {{5, true}, {19, true}};
    EXPECT_EQ(shown(port->read(0x379, 0)), "08/D8");
    system.gpioLevels = {{6, true}, {13, true}, {17, true}}; // 17 is an output: not read
    // S4 gives 10, S6 gives 40 and the low S7 gives 80, together D0.
    EXPECT_EQ(shown(port->read(0x379, 0)), "D0/D8");
    EXPECT_THAT(system.calls, ElementsAre("gpio get F0", "gpio get F0", "gpio get F0"));
    system.calls.clear();
    EXPECT_EQ(shown(port->read(0x378, 0)), "00/00");
    EXPECT_EQ(shown(port->read(0x37A, 0)), "00/00");
    EXPECT_THAT(system.calls, IsEmpty());
}

TEST_F(GpioInputs, ALineThatTrippedAndCameBackBetweenTwoReadsIsSeenOnce)
{
    auto port = open({5, 6});
    ASSERT_TRUE(port);
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/18");
    // The level is low at both reads, and only the recorded edge tells that the line was high in
    // between. The next read shows it high once, and the one after shows the true level again.
    system.gpioEdges = {5}; // went high and low again since
    EXPECT_EQ(shown(port->read(0x379, 0)), "88/18");
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/18");
    // A change that stays shows as it is, once.
    system.gpioLevels = {{6, true}};
    // Here the level itself differs from the last one read, so the edge explains that change and
    // must not be taken for a second one; otherwise the line would be shown low while it is high.
    system.gpioEdges = {6};
    EXPECT_EQ(shown(port->read(0x379, 0)), "90/18");
    EXPECT_EQ(shown(port->read(0x379, 0)), "90/18");
    // And back: the edge of the return is the change itself.
    system.gpioLevels = {};
    system.gpioEdges = {6};
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/18");
}

TEST_F(GpioInputs, AChipThatWentAwayFailsTheReads)
{
    auto port = open({5});
    ASSERT_TRUE(port);
    system.gpioGetError = ENODEV;
    EXPECT_EQ(shown(port->read(0x379, 0)), "failed");
    EXPECT_THAT(port->failure().italian(), HasSubstr("1 lettura degli ingressi non è riuscita"));
}

TEST_F(GpioInputs, WithoutInputsTheRequestIsTheOutputsOneAndNothingIsRead)
{
    auto port = open({});
    ASSERT_TRUE(port);
    EXPECT_THAT(system.calls, ElementsAre("gpio open /dev/gpiochip0",
                                          "gpio request 17 18 27 22 as moradel", "close 3"));
    // Without inputs the plain request for outputs is used, so the record of requests carrying
    // attributes stays empty.
    EXPECT_TRUE(system.gpioRequests.empty());
    system.calls.clear();
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/00");
    EXPECT_THAT(system.calls, IsEmpty());
    EXPECT_EQ(port->description().italian(),
              "Linee GPIO 17 18 27 22 del chip gpiochip0 (sim) come D0-D3 del registro dati a "
              "378; gli altri registri sono scartati.");

    // All five not wired: no inputs either.
    auto none = open({std::nullopt, std::nullopt});
    ASSERT_TRUE(none);
    EXPECT_EQ(shown(none->read(0x379, 0)), "80/00");
}

TEST_F(GpioInputs, AnInputBeyondTheChipOrTakenIsSaid)
{
    EXPECT_FALSE(open({40}));
    EXPECT_EQ(error.code, platform::ERROR_BAD_FORMAT);
    EXPECT_THAT(error.reason.italian(), HasSubstr("La linea 40 di ingressi non esiste"));
    // The line already has a user, and the message gives that user's name beside the number. After
    // both refusals no descriptor may stay open.
    system.gpioChips["/dev/gpiochip0"].held[6] = "gpio-keys";
    EXPECT_FALSE(open({5, 6}));
    EXPECT_THAT(error.reason.italian(), HasSubstr("6 ('gpio-keys')"));
    EXPECT_THAT(system.openFds(), IsEmpty());
}

TEST(FtdiInputs, InputPinsLeaveBitbangAndAreReadAsTheStatusRegister)
{
    FakeLinuxSystem system;
    system.ftdiAdapters.insert("i:0x0403:0x6001");
    DriverError error;
    // Pins 4, 5 and 7 become inputs for S3, S4 and S7. Their bits, B0 together, are taken out of
    // the output mask FF, which leaves the 4F seen in the bitbang call.
    auto port = FtdiPort::open(system, "i:0x0403:0x6001", 0x378, error,
                               {4, 5, std::nullopt, std::nullopt, 7});
    ASSERT_TRUE(port) << error.reason.italian();
    EXPECT_THAT(system.calls, ElementsAre("ftdi open i:0x0403:0x6001", "ftdi bitbang 4F"));
    EXPECT_THAT(port->description().italian(),
                HasSubstr("Piedini letti come linee di stato, non più comandati: S3 = 4, S4 = 5, "
                          "S7 = 7."));
    system.calls.clear();
    system.ftdiPins = 0x00;
    EXPECT_EQ(shown(port->read(0x379, 0)), "80/98");
    // Pin 4 high gives 08 for S3, pin 5 low gives nothing for S4, and pin 7 high clears BUSY: 08
    // in all. The low four bits belong to outputs and must not show up in the status.
    system.ftdiPins = 0x9F; // pins 4 and 7 high, and the outputs whatever they are
    EXPECT_EQ(shown(port->read(0x379, 0)), "08/98");
    EXPECT_EQ(shown(port->read(0x378, 0)), "00/00");
    EXPECT_THAT(system.calls, ElementsAre("ftdi pins", "ftdi pins"));

    system.ftdiReadError = EIO;
    EXPECT_EQ(shown(port->read(0x379, 0)), "failed");
    EXPECT_THAT(port->failure().italian(), HasSubstr("degli ingressi non"));

    // Without inputs all eight pins stay outputs, and a read touches nothing.
    system.calls.clear();
    auto plain = FtdiPort::open(system, "i:0x0403:0x6001", 0x378, error);
    ASSERT_TRUE(plain);
    EXPECT_THAT(system.calls, ElementsAre("ftdi open i:0x0403:0x6001", "ftdi bitbang FF"));
    EXPECT_EQ(shown(plain->read(0x379, 0)), "80/00");
}

// The same pins on every back end read as one image: S3 and S7 (BUSY) high.
TEST(PortInputs, EveryBackEndGivesTheSameStatusImage)
{
    // Each entry sets S3 and S7 high in the terms of its own back end. Ppdev and direct I/O are
    // given the register as the hardware shows it, with BUSY already inverted, while GPIO and FTDI
    // are given the raw levels of the pins.
    const struct
    {
        const char *file;
        std::function<void(FakeLinuxSystem &)> pins;
    } cases[] = {
        {"port = ppdev\nbase = 378\n",
         [](FakeLinuxSystem &s) { s.parportStatus = 0x08; }}, // the hardware inverts BUSY
        {"port = direct\nallow = 378-37A\n", [](FakeLinuxSystem &s) { s.inPorts[0x379] = 0x08; }},
        {"port = gpio\nlines = 0 1 2 3\ningressi = 10 - - - 14\n",
         [](FakeLinuxSystem &s) {
             s.gpioLevels = {{10, true}, {14, true}};
         }},
        {"port = ftdi\ningressi = 4 - - - 7\n", [](FakeLinuxSystem &s) { s.ftdiPins = 0x90; }},
        {"port = virtual\nhome = S3 0\nemergenza = S7\n",
         [](FakeLinuxSystem &) {}}, // at home; the emergency button below
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        FakeLinuxSystem system;
        system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "", 16};
        system.ftdiAdapters.insert(DefaultFtdiDevice);
        system.files["/opt/moradel/tavrenio.sys"] = c.file;
        DriverError error;
        auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
        ASSERT_TRUE(driver) << error.reason.italian();
        // The levels are set once the driver runs, since they are needed only by the read that
        // follows.
        c.pins(system);
        // Only the virtual back end returns a port here, so the button for S7 is pressed there and
        // the others skip it.
        if (VirtualPort *port = driver->virtualPort())
            port->setEmergency(true);
        const PortInput input = driver->read(0x379, 0);
        ASSERT_TRUE(input.done);
        // The masks keep just S3 and S7, because the back ends differ in which other lines they
        // have. In the register S3 reads 1 and BUSY 0, hence 08; converted to levels both are
        // high, hence 88.
        EXPECT_EQ(input.value & input.inputs & 0x88, 0x08u);
        EXPECT_EQ(platform::portdriver::StatusLevels(BYTE(input.value)) & input.inputs, 0x88u);
    }
}

// Reads leave no mark on the trace or the dump: with reads between them, the writes give the
// same files and the same device calls as without.
TEST(PortInputs, ReadsChangeNothingThatTheWritesLeave)
{
    const char *files[] = {
        "port = virtual\ntrace = t.txt\nvcd = d.vcd\n",
        "port = virtual\ntrace = t.txt\nvcd = d.vcd\nfinecorsa avanti = S5 2\nemergenza = S6\n",
        "port = gpio\nlines = 0 1 2 3\ntrace = t.txt\nvcd = d.vcd\n",
        "port = ppdev\nbase = 378\ntrace = t.txt\n",
    };
    for (const char *file : files) {
        SCOPED_TRACE(file);
        std::vector<std::string> outputs[2];
        // The same writes run twice, first without and then with a read after each, and the flag
        // also serves as the index of the result.
        for (const bool reading : {false, true}) {
            FakeLinuxSystem system;
            system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "", 16};
            system.files["/opt/moradel/tavrenio.sys"] = file;
            DriverError error;
            {
                // The driver lives in a block of its own so that it is destroyed before the
                // comparison; what it writes and calls on closing is then compared too.
                auto driver = PortDriver::start(system, "/opt/moradel/tavrenio.sys", error);
                ASSERT_TRUE(driver) << error.reason.italian();
                for (const DWORD value : {0x01u, 0x02u, 0x04u, 0x08u, 0x01u}) {
                    system.now += 1000;
                    driver->write(0x378, 0, value);
                    if (reading)
                        driver->read(0x379, 0);
                }
            }
            // The status call is the one trace a ppdev read may leave in the log, so it is removed
            // before comparing. The GPIO case has no inputs and the virtual ones no device, so an
            // extra call there would show as a difference.
            std::erase(system.calls, "status");
            // A settings text that asks for no dump yields an empty string in both passes, so the
            // entries still line up.
            outputs[reading] = {system.files["/opt/moradel/t.txt"],
                                system.files["/opt/moradel/d.vcd"]};
            outputs[reading].insert(outputs[reading].end(), system.calls.begin(),
                                    system.calls.end());
        }
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

} // namespace reads

} // namespace
