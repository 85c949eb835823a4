// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxHost.h"
#include "platform/linux/driver/FtdiPort.h"
#include "platform/linux/driver/GpioPort.h"
#include "port/ddkint.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace backends;
using support::FakeLinuxSystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the GPIO and FTDI back ends against a fake Linux system that logs each device call as a
// line of text. One table of port writes feeds both back ends, and the tests compare the log with
// the calls each write should cause. The other tests cover how a chip is found by name, what is
// said when writes stop arriving, and whether descriptors are given back. The log is cleared
// before a step whose calls are to be matched exactly.
struct PortWriteArgs
{
    WORD port;
    // A code, not a byte count: 0, 1 and 2 mean one, two and four bytes, laid out from port
    // upwards with the lowest byte first. So 0x0900 with width 1 at 0x377 puts 0x00 on 0x377 and
    // 0x09 on 0x378.
    DWORD width;
    DWORD value;
};

// What reaches the device of a back end that drives the data register only: the byte that lands
// on base, from writes of every width, as ppdev forwards it.
const struct
{
    PortWriteArgs write;
    int data; // -1: nothing
} DataRegisterCases[] = {
    {{0x378, 0, 0x05}, 0x05},   {{0x378, 0, 0x1F3}, 0xF3}, // a byte, its low 8 bits
    {{0x379, 0, 0xFF}, -1},     {{0x37A, 0, 0x0C}, -1},    // status, control
    {{0x378, 1, 0x0C5A}, 0x5A}, {{0x378, 2, 0x110C225A}, 0x5A},
    {{0x377, 1, 0x0900}, 0x09}, {{0x375, 2, 0x06000000}, 0x06}, // straddles into data
    {{0x376, 1, 0x0102}, -1},   {{0x278, 0, 0x01}, -1},         // ends before it, another port
};

class Gpio : public ::testing::Test
{
protected:
    Gpio() { system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 32}; }

    // The position in lines picks the data bit, not the line's number: 17 is D0, 18 is D1, 27 is
    // D2 and 22 is D3. All four fit the 32 lines of the fixture's chip.
    std::unique_ptr<GpioPort> open(const std::string &chip = "/dev/gpiochip0",
                                   std::vector<std::uint32_t> lines = {17, 18, 27, 22})
    {
        return GpioPort::open(system, chip, lines, 0x378, error);
    }

    // Ports opened by a test log their closing here too, so a port has to be destroyed before its
    // close calls or the open descriptors are checked.
    FakeLinuxSystem system;
    DriverError error;
};

TEST_F(Gpio, RequestsTheLinesOnceAndSetsThemAllInOneCallPerDataWrite)
{
    {
        auto port = open();
        ASSERT_TRUE(port) << error.reason.italian();
        // The request holds the lines; the chip itself is not kept open.
        EXPECT_THAT(system.calls, ElementsAre("gpio open /dev/gpiochip0",
                                              "gpio request 17 18 27 22 as moradel", "close 3"));
        for (const auto &c : DataRegisterCases) {
            system.calls.clear();
            port->write(c.write.port, c.write.width, c.write.value);
            std::vector<std::string> expected;
            // Four lines carry only the low four bits, and the mask after the slash has one bit
            // for each line. Writing 0x1F3 lands as 0xF3 on the data register and so gives "gpio
            // set 03/0F".
            if (c.data >= 0)
                expected.push_back("gpio set " + FakeLinuxSystem::hex(DWORD(c.data) & 0xF, 2) +
                                   "/0F");
            EXPECT_EQ(system.calls, expected) << std::hex << c.write.port << " " << c.write.value;
        }
        EXPECT_EQ(port->description().italian(),
                  "Linee GPIO 17 18 27 22 del chip gpiochip0 (sim) come D0-D3 del registro dati a "
                  "378; gli altri registri sono scartati.");
        system.calls.clear();
    }
    // Descriptor 3 was the chip, closed during open; 4 is the line request, which lives as long as
    // the port.
    EXPECT_THAT(system.calls, ElementsAre("close 4"));
    EXPECT_THAT(system.openFds(), IsEmpty());

    // Eight lines take the whole byte.
    auto all = open("/dev/gpiochip0", {0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(all);
    system.calls.clear();
    all->write(0x378, 0, 0xA5);
    EXPECT_THAT(system.calls, ElementsAre("gpio set A5/FF"));
}

TEST_F(Gpio, FindsAChipInDevByItsNameOrLabel)
{
    // Both new chips carry the label pinctrl, and as text gpiochip10 sorts before gpiochip2. Only
    // a comparison by number makes gpiochip2 the one found.
    system.gpioChips["/dev/gpiochip10"] = {"gpiochip10", "pinctrl", 8};
    system.gpioChips["/dev/gpiochip2"] = {"gpiochip2", "pinctrl", 8};
    system.files["/dev/gpiochipX"] = ""; // not a chip's name: never opened
    auto port = open("pinctrl", {1});
    ASSERT_TRUE(port) << error.reason.italian();
    // In the order of their numbers; the ones passed over are closed again.
    EXPECT_THAT(system.calls,
                ElementsAre("gpio open /dev/gpiochip0", "close 3", "gpio open /dev/gpiochip2",
                            "gpio request 1 as moradel", "close 4"));
    EXPECT_THAT(port->description().italian(),
                HasSubstr("del chip gpiochip2 (pinctrl) come D0 del"));

    system.calls.clear();
    port.reset();
    ASSERT_TRUE(open("gpiochip10", {1}));
    EXPECT_THAT(system.calls, Contains("gpio open /dev/gpiochip10"));

    // Not found on a board with many chips: the reason names the first few and keeps its fix.
    for (int i = 11; i < 60; ++i)
        system.gpioChips["/dev/gpiochip" + std::to_string(i)] = {
            "gpiochip" + std::to_string(i), "a-rather-long-label-" + std::to_string(i), 8};
    EXPECT_FALSE(open(std::string(200, 'x'), {1}));
    EXPECT_EQ(error.code, platform::ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(error.reason.italian(), HasSubstr("gpiochip0 (sim), gpiochip2 (pinctrl)"));
    EXPECT_THAT(error.reason.italian(), HasSubstr(", …. Correggere chip in tavrenio.sys."));
    // The limit counts bytes, so the ellipsis takes three in UTF-8. It holds with a 200-character
    // name asked for and 52 chips present.
    EXPECT_LE(error.reason.italian().size(), 300u);
    EXPECT_THAT(system.openFds(), IsEmpty());
}

// A chip that goes away during a run: every write fails, none ends the program, and the
// description (the status bar's tooltip) says what happened.
TEST_F(Gpio, WritesToAChipThatWentAwayAreCountedAndSaid)
{
    // No chip is named, so the driver takes /dev/gpiochip0 from the fixture. Two lines make the
    // mask 03 in the calls below.
    system.files["/opt/moradel/tavrenio.sys"] = "port = gpio\nlines = 4 5\n";
    platform::LinuxHost host(system);
    ASSERT_EQ(ddkint::InstallDriverService(host, "/opt/moradel/tavrenio.sys", "tavrenio"), 0u);
    ASSERT_EQ(ddkint::StartDriverService(host, "tavrenio"), 0u) << host.driverFailure().italian();
    const platform::HANDLE device =
        host.CreateFileA("\\\\.\\TAVRENIO", 0xC0000000, 0, nullptr, 3, 0x80, 0);
    ASSERT_NE(device, platform::INVALID_HANDLE_VALUE);
    const auto write = [&](DWORD value) {
        // The driver's write record is three DWORDs in the order port, width, value, the same as
        // PortWriteArgs.
        DWORD record[3] = {0x378, 0, value};
        DWORD returned = 0;
        return host.DeviceIoControl(device, 0x80FF0008, record, sizeof record, nullptr, 0,
                                    &returned, nullptr);
    };
    EXPECT_TRUE(write(0x01));
    EXPECT_THAT(host.driverDescription().italian(), Not(HasSubstr("Attenzione")));
    EXPECT_EQ(host.driverFailure().italian(), "");

    system.gpioSetError = ENODEV;
    system.calls.clear();
    // The request still succeeds when the device refuses the write; the loss shows only in the
    // count that the description and the failure text carry.
    EXPECT_TRUE(write(0x02));
    EXPECT_TRUE(write(0x03));
    EXPECT_THAT(system.calls, ElementsAre("gpio set 02/03", "gpio set 03/03"));
    EXPECT_THAT(host.driverDescription().italian(),
                HasSubstr("; gli altri registri sono scartati. Attenzione: 2 scritture non sono "
                          "arrivate al chip gpiochip0 (sim) (dispositivo inesistente): se il chip "
                          "è stato scollegato, ricollegarlo e riavviare Moradel."));
    EXPECT_THAT(host.driverFailure().italian(), ::testing::StartsWith("Attenzione: 2 scritture"));
    EXPECT_EQ(ddkint::StopDriverService(host, "tavrenio"), 0u);
    EXPECT_THAT(system.openFds(), IsEmpty());
}

TEST(FtdiPortTest, AllPinsInBitbangAndOneByteForEachDataRegisterByte)
{
    FakeLinuxSystem system;
    system.ftdiAdapters.insert("s:0x0403:0x6001:A1");
    DriverError error;
    {
        auto port = FtdiPort::open(system, "s:0x0403:0x6001:A1", 0x378, error);
        ASSERT_TRUE(port) << error.reason.italian();
        EXPECT_THAT(system.calls, ElementsAre("ftdi open s:0x0403:0x6001:A1", "ftdi bitbang FF"));
        for (const auto &c : DataRegisterCases) {
            system.calls.clear();
            port->write(c.write.port, c.write.width, c.write.value);
            std::vector<std::string> expected;
            // All eight pins are driven, so the byte goes out unmasked: 0x1F3 gives "ftdi write
            // F3", where four GPIO lines would get only 3.
            if (c.data >= 0)
                expected.push_back("ftdi write " + FakeLinuxSystem::hex(DWORD(c.data), 2));
            EXPECT_EQ(system.calls, expected) << std::hex << c.write.port << " " << c.write.value;
        }
        EXPECT_EQ(port->failure().italian(), "");

        // Unplugged: the writes go on being tried, and fail.
        system.ftdiWriteError = EIO;
        system.calls.clear();
        port->write(0x378, 0, 0x01);
        EXPECT_THAT(system.calls, ElementsAre("ftdi write 01"));
        EXPECT_EQ(port->failure().italian(),
                  "Attenzione: 1 scrittura non è arrivata all'adattatore 's:0x0403:0x6001:A1' "
                  "(errore di lettura o scrittura del dispositivo): se è stato scollegato, "
                  "ricollegarlo e riavviare Moradel.");
        // Cleared inside the block, so that the port's destructor is the only thing left to log.
        system.calls.clear();
    }
    EXPECT_THAT(system.calls, ElementsAre("ftdi close"));

    // An adapter that refuses bit-bang is given back.
    system.ftdiBitbangError = EIO;
    system.calls.clear();
    EXPECT_FALSE(FtdiPort::open(system, "s:0x0403:0x6001:A1", 0x378, error));
    // The open itself succeeded here, so the adapter must be closed on the failure path, with no
    // port object to do it.
    EXPECT_EQ(system.calls.back(), "ftdi close");
    EXPECT_THAT(system.openFds(), IsEmpty());
}

} // namespace
