// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using support::FakeLinuxSystem;

// The port access layer on the host the program runs on, from load to unload.
class TavrenioOnLinux : public ::testing::Test
{
protected:
    TavrenioOnLinux() { system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\n"; }
    // Usable only between load and unload, since value() needs a virtual port to exist.
    BYTE data() { return host.virtualPortState().value().registers[0]; }

    // Declared before host, which is built from it and must be destroyed first.
    FakeLinuxSystem system;
    LinuxHost host{system};
};

TEST_F(TavrenioOnLinux, RegistersStartsWritesAndRemovesTheDriver)
{
    tavrenio::initialization(host);
    ASSERT_TRUE(tavrenio::DriverOpened());
    EXPECT_FALSE(tavrenio::DirectIO());

    // Each write uses a new value, so a write that got lost on either path would leave the old one
    // visible.
    tavrenio::PortWriteX(0x378, 0, 0x05);
    EXPECT_EQ(data(), 0x05);
    tavrenio::SetDirectIO(true);
    EXPECT_TRUE(host.directAccessGranted());
    tavrenio::PortWriteX(0x378, 0, 0x0A);
    EXPECT_EQ(data(), 0x0A);
    tavrenio::SetDirectIO(false);
    EXPECT_FALSE(host.directAccessGranted());
    tavrenio::PortWriteX(0x378, 0, 0x06);
    EXPECT_EQ(data(), 0x06);

    tavrenio::finalization();
    EXPECT_FALSE(host.virtualPortState());

    // Nothing is left registered: a second run of the program installs afresh.
    tavrenio::initialization(host);
    EXPECT_TRUE(tavrenio::DriverOpened());
    tavrenio::finalization();
}

TEST_F(TavrenioOnLinux, RunningDriverIsReusedAndStillRemovedAtUnload)
{
    tavrenio::initialization(host);
    // A second program instance on the same host finds the device open-able.
    tavrenio::initialization(host);
    EXPECT_TRUE(tavrenio::DriverOpened());
    // One unload is enough after two loads: the device can no longer be opened.
    tavrenio::finalization();
    EXPECT_EQ(host.CreateFileA(tavrenio::DevicePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0),
              INVALID_HANDLE_VALUE);
}

TEST_F(TavrenioOnLinux, DriverThatCannotStartLeavesWritesWithoutEffect)
{
    system.files["/opt/moradel/tavrenio.sys"] = "port = ppdev\nbase = 378\n";
    system.parportOpenErrors["/dev/parport0"] = EACCES;
    tavrenio::initialization(host);
    EXPECT_FALSE(tavrenio::DriverOpened());
    EXPECT_THAT(host.driverFailure().italian(), ::testing::HasSubstr("gruppo lp"));

    system.calls.clear();
    tavrenio::PortWriteX(0x378, 0, 1);
    tavrenio::SetDirectIO(true);
    tavrenio::PortWriteX(0x378, 0, 1);
    tavrenio::finalization();
    EXPECT_TRUE(system.calls.empty());
}

TEST_F(TavrenioOnLinux, DirectBackEndWritesThroughBothPaths)
{
    system.files["/opt/moradel/tavrenio.sys"] = "port = direct\nallow = 378-37A\n";
    tavrenio::initialization(host);
    ASSERT_TRUE(tavrenio::DriverOpened());
    system.calls.clear();
    tavrenio::PortWriteX(0x378, 0, 0x11); // driver request
    tavrenio::SetDirectIO(true);
    tavrenio::PortWriteX(0x378, 0, 0x22); // port instruction
    tavrenio::PortWriteX(0x3F8, 0, 0x33); // not allowed
    tavrenio::finalization();
    // 378-37A covers three ports, hence the count 3 when access is given back. The write to 3F8
    // leaves no entry.
    EXPECT_THAT(system.calls,
                ::testing::ElementsAre("outb 378 11", "outb 378 22", "ioperm 378 3 off"));
}

// The virtual machine read through the whole layer: a "+" of three full steps towards a limit at
// 2, the emergency button, then a back end without inputs and one whose device went away.
TEST_F(TavrenioOnLinux, ReadsTheStatusLinesOfEveryBackEndThroughBothPaths)
{
    system.files["/opt/moradel/tavrenio.sys"] =
        "port = virtual\nfinecorsa avanti = S5 2\nemergenza = S7\n";
    tavrenio::initialization(host);
    ASSERT_TRUE(tavrenio::DriverOpened());
    const auto levels = [] {
        const tavrenio::PortReading reading = tavrenio::PortReadX(0x379, 0);
        EXPECT_TRUE(reading.done);
        EXPECT_EQ(reading.inputs, 0xA0u);
        return tavrenio::StatusLevels(BYTE(reading.value)) & reading.inputs;
    };
    std::vector<int> seen;
    for (const std::int32_t phase : {0x01, 0x02, 0x04, 0x08}) {
        tavrenio::PortWriteX(0x378, 0, phase);
        seen.push_back(levels());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(0x00, 0x00, 0x20, 0x20));

    // The same machine through the port input instruction.
    tavrenio::SetDirectIO(true);
    BYTE direct = 0;
    ASSERT_TRUE(host.PortInByte(0x379, &direct));
    EXPECT_EQ(tavrenio::PortReadX(0x379, 0).value, direct);
    EXPECT_EQ(tavrenio::PortReadX(0x379, 0).inputs, 0xFFu);
    tavrenio::SetDirectIO(false);
    tavrenio::finalization();

    // Nothing wired: "no inputs", which enforces nothing.
    system.files["/opt/moradel/tavrenio.sys"] = "port = virtual\n";
    tavrenio::initialization(host);
    const tavrenio::PortReading none = tavrenio::PortReadX(0x379, 0);
    EXPECT_TRUE(none.done);
    EXPECT_EQ(none.inputs, 0u);
    tavrenio::finalization();

    // A port unplugged: every read fails, and the host says why.
    system.files["/opt/moradel/tavrenio.sys"] = "port = ppdev\nbase = 378\n";
    tavrenio::initialization(host);
    ASSERT_TRUE(tavrenio::DriverOpened());
    EXPECT_TRUE(tavrenio::PortReadX(0x379, 0).done);
    system.parportReadError = ENODEV;
    EXPECT_FALSE(tavrenio::PortReadX(0x379, 0).done);
    EXPECT_THAT(host.driverFailure().italian(), ::testing::HasSubstr("degli ingressi non"));
    tavrenio::finalization();
}

} // namespace
