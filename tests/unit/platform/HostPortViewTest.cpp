// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/HostPortView.h"
#include "port/tavrenio.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The program's driver on the virtual port, on a clock of the test's own.
struct HostPortViewOnTheVirtualPort : ::testing::Test
{
    HostPortViewOnTheVirtualPort()
    {
        const std::string folder = "/opt/moradel";
        system.folders.insert(folder);
        system.executable = folder + "/moradel";
        system.files[folder + "/tavrenio.sys"] = "port = virtual\n";
        host = std::make_unique<platform::LinuxHost>(system);
        tavrenio::initialization(*host);
    }
    ~HostPortViewOnTheVirtualPort() override { tavrenio::finalization(); }

    support::FakeLinuxSystem system;
    std::unique_ptr<platform::LinuxHost> host;
};

// What the view says holds from one look to the next; the writes are kept once asked for, each
// with its time, and a dump of them names the rig's lines.
TEST_F(HostPortViewOnTheVirtualPort, ShowsTheRunningDriversWritesAtEachLook)
{
    platform::OutputConfig stepDir;
    stepDir.mode = platform::OutputMode::StepDir;
    stepDir.lines = {0, 1, 2, true};
    platform::HostPortView port(*host, stepDir);
    ASSERT_TRUE(port.running());
    EXPECT_EQ(port.base(), 0x378);
    EXPECT_EQ(port.writesId(), 0u);
    EXPECT_EQ(port.outputConfig(), stepDir);
    system.now = 100;
    tavrenio::PortWriteX(0x378, 0, 0x05);
    EXPECT_EQ(port.data(), 0x00); // not looked at yet
    port.look();
    EXPECT_EQ(port.data(), 0x05);
    EXPECT_EQ(port.now(), 100u);
    EXPECT_EQ(port.writeCount(), 0u);

    port.keepWrites();
    const std::uintptr_t id = port.writesId();
    EXPECT_NE(id, 0u);
    system.now = 250;
    tavrenio::PortWriteX(0x378, 0, 0x06);
    tavrenio::PortWriteX(0x37A, 0, 0xFF); // not the data register
    port.look();
    ASSERT_EQ(port.writeCount(), 1u);
    EXPECT_EQ(port.firstWrite(), 0u);
    EXPECT_EQ(port.write(0).microseconds, 250u);
    EXPECT_EQ(port.write(0).data, 0x06);
    EXPECT_EQ(port.dataBefore(), 0x05);
    const std::string dump = port.valueChangeDump(false, stepDir);
    EXPECT_NE(dump.find(" STEP $end"), std::string::npos);
    EXPECT_EQ(port.valueChangeDump(false, {}).find(" STEP $end"), std::string::npos);

    // A driver started again keeps the writes in a record of its own.
    tavrenio::finalization();
    port.look();
    EXPECT_FALSE(port.running());
    EXPECT_EQ(port.writesId(), 0u);
    EXPECT_EQ(port.valueChangeDump(false, {}), "");
    tavrenio::initialization(*host);
    port.look();
    ASSERT_TRUE(port.running());
    EXPECT_NE(port.writesId(), 0u);
    EXPECT_EQ(port.writeCount(), 0u);
}

// A driver on another back end shows nothing yet.
TEST(HostPortView, NothingWithoutTheVirtualPort)
{
    support::FakeLinuxSystem system;
    system.folders.insert("/opt/moradel");
    system.executable = "/opt/moradel/moradel";
    platform::LinuxHost host(system);
    platform::HostPortView port(host);
    EXPECT_FALSE(port.running());
    port.keepWrites();
    EXPECT_EQ(port.writesId(), 0u);
    EXPECT_EQ(port.writeCount(), 0u);
}

} // namespace
