// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/test/TestHost.h"
#include "port/tavrenio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using platform::test::PortRead;
using platform::test::TestHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests PortReadX on its two paths, a driver request and the port input instructions of direct
// mode. The host computes each port's value from the port and width it receives, so a result also
// shows which arguments arrived. The unit under test keeps the host between initialization and
// finalization, so a test loads it first and the fixture unloads it at the end. The byte record
// built here is the expected request: each field takes four bytes, lowest first.
std::vector<BYTE> record(DWORD port, DWORD width)
{
    std::vector<BYTE> bytes;
    for (const DWORD field : {port, width}) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(BYTE(field >> (8 * b)));
    }
    return bytes;
}

class Reading : public ::testing::Test
{
protected:
    Reading()
    {
        // Port 0x379 with width 0 gives 0x3790, for example, so a wrong port or width changes the
        // value.
        host.portValue = [](DWORD port, DWORD width) { return port * 0x10 + width; };
        host.wiredInputs = 0xF8;
    }
    // Runs before the host member is destroyed, while the unit can still call it.
    ~Reading() override { tavrenio::finalization(); }

    TestHost host;
};

TEST_F(Reading, OneDriverRequestCarriesThePortAndWidthAndBringsTheReplyBack)
{
    tavrenio::initialization(host);
    const struct
    {
        // The request carries both fields whole: 0x12379 keeps its bits above 16, and -1 sets all
        // 32 bits of each.
        std::int32_t port, width;
    } cases[] = {{0x379, 0}, {0x378, 1}, {0x12379, 2}, {-1, -1}};
    for (const auto &c : cases) {
        host.clearRecord();
        const tavrenio::PortReading reading = tavrenio::PortReadX(c.port, c.width);
        EXPECT_THAT(host.calls,
                    ElementsAre("DeviceIoControl(0x7000,0x80FF0014,ptr,0x8,ptr,0x8,ptr,null)"));
        ASSERT_EQ(host.requests.size(), 1u);
        EXPECT_EQ(host.requests[0].input, record(DWORD(c.port), DWORD(c.width)));
        EXPECT_TRUE(reading.done);
        EXPECT_EQ(reading.value, DWORD(c.port) * 0x10 + DWORD(c.width));
        EXPECT_EQ(reading.inputs, 0xF8u);
        EXPECT_TRUE(host.writes.empty());
    }
}

TEST_F(Reading, AFailedRequestIsAFailureAndNoInputsIsNot)
{
    tavrenio::initialization(host);
    // Two codes are queued, one for each of the two reads below.
    host.script("DeviceIoControl", {30, ERROR_INVALID_HANDLE});
    EXPECT_FALSE(tavrenio::PortReadX(0x379, 0).done);
    EXPECT_FALSE(tavrenio::PortReadX(0x379, 0).done);

    // A mask of zero is a valid reply, so callers must look at done to tell a failed read from a
    // port with nothing wired.
    host.wiredInputs = 0;
    const tavrenio::PortReading none = tavrenio::PortReadX(0x379, 0);
    EXPECT_TRUE(none.done);
    EXPECT_EQ(none.inputs, 0u);
}

TEST_F(Reading, WithoutADriverEveryReadFailsAndNothingIsCalled)
{
    // The first open fails, which leads to an install, and then the start fails too, so the load
    // ends without a device.
    host.script("CreateFileA", {ERROR_FILE_NOT_FOUND});
    host.script("StartServiceA", {ERROR_FILE_NOT_FOUND});
    tavrenio::initialization(host);
    ASSERT_FALSE(tavrenio::DriverOpened());
    host.clearRecord();
    EXPECT_FALSE(tavrenio::PortReadX(0x379, 0).done);
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(Reading, DirectModeReadsWithThePortInputInstruction)
{
    // The first platform loads the driver and is switched to direct mode; the second is in direct
    // mode from the load.
    for (const DWORD platformId : {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS}) {
        SCOPED_TRACE(platformId);
        host.platformId = platformId;
        tavrenio::initialization(host);
        tavrenio::SetDirectIO(true);
        // Drops the calls of the load and the switch, so that the empty request list below speaks
        // for the reads alone.
        host.clearRecord();
        // The instruction takes a 16-bit port, so 0x12379 is read as 0x2379.
        const tavrenio::PortReading byte = tavrenio::PortReadX(0x12379, 0);
        const tavrenio::PortReading word = tavrenio::PortReadX(0x378, 1);
        const tavrenio::PortReading dword = tavrenio::PortReadX(0x378, 2);
        EXPECT_FALSE(tavrenio::PortReadX(0x379, 3).done); // no such width: no instruction
        EXPECT_THAT(host.calls,
                    ElementsAre("PortInByte(0x2379)", "PortInWord(0x378)", "PortInDword(0x378)"));
        EXPECT_THAT(host.reads,
                    ElementsAre(PortRead{0x2379, 0, 0, true}, PortRead{0x378, 1, 0, true},
                                PortRead{0x378, 2, 0, true}));
        EXPECT_TRUE(host.requests.empty());
        EXPECT_TRUE(byte.done && word.done && dword.done);
        EXPECT_EQ(byte.value, 0x90u); // the low byte of 0x23790
        EXPECT_EQ(word.value, 0x3781u);
        EXPECT_EQ(dword.value, 0x3782u);
        // The instruction knows nothing of wiring.
        EXPECT_EQ(byte.inputs, 0xFFu);
        // The mask covers the full width that was read, whatever wiredInputs holds.
        EXPECT_EQ(word.inputs, 0xFFFFu);
        EXPECT_EQ(dword.inputs, 0xFFFFFFFFu);

        // An instruction that cannot run is a failure.
        host.script("PortInByte", {ERROR_ACCESS_DENIED});
        EXPECT_FALSE(tavrenio::PortReadX(0x379, 0).done);
        tavrenio::finalization();
    }
}

} // namespace
