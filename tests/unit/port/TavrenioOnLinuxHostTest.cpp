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
    BYTE data() { return host.virtualPortState().value().registers[0]; }

    FakeLinuxSystem system;
    LinuxHost host{system};
};

TEST_F(TavrenioOnLinux, RegistersStartsWritesAndRemovesTheDriver)
{
    tavrenio::initialization(host);
    ASSERT_TRUE(tavrenio::DriverOpened());
    EXPECT_FALSE(tavrenio::DirectIO());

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
    EXPECT_THAT(system.calls,
                ::testing::ElementsAre("outb 378 11", "outb 378 22", "ioperm 378 3 off"));
}

} // namespace
