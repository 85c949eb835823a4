// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/tavrenio.h"
#include "platform/test/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;
using platform::test::PortWrite;
using platform::test::TestHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests the tavrenio unit from load to unload against a host that records its calls. The load
// chooses by platform between port instructions and a driver; if the device does not open, it
// removes, installs and starts the service and tries again. Writes then go out as driver requests
// or port instructions, depending on the direct mode, and unloading stops and removes the driver.
// The unit keeps its host and mode between calls, so each test that writes must initialize it
// first. This constant is the recorded form of the device open, which occurs twice when an install
// is needed.
const std::string OpenDevice = "CreateFileA(\"\\\\.\\TAVRENIO\",0xC0000000,0x0,null,0x3,0x80,0x0)";

// Builds the 12 bytes expected in a write request: port, width and value, each as four bytes with
// the lowest first. Port 0x378 becomes 78 03 00 00.
std::vector<BYTE> record(DWORD port, DWORD width, DWORD value)
{
    std::vector<BYTE> bytes;
    for (const DWORD field : {port, width, value}) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(BYTE(field >> (8 * b)));
    }
    return bytes;
}

class Tavrenio : public ::testing::Test
{
protected:
    // No service is registered yet: the stop and remove that precede an install find none.
    void noDriverRunning()
    {
        // One failure only, so the second open, after the service has started, succeeds. Likewise
        // the two codes for OpenServiceA are used up by the stop and the remove, and the start
        // then finds the service. Call this before load.
        host.script("CreateFileA", {ERROR_FILE_NOT_FOUND});
        host.script("OpenServiceA", {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_DOES_NOT_EXIST});
    }
    void load() { tavrenio::initialization(host); }

    TestHost host;
};

TEST_F(Tavrenio, ControlCodesAreComputedAtLoad)
{
    load();
    // The function number is shifted left by two bits under device type 0x80FF, so function 5
    // gives 0x14 in the low part. As the tests show, 2 is the write, 3 and 4 switch direct access
    // on and off, and 5 is the read.
    EXPECT_EQ(tavrenio::IoctlCode(2), 0x80FF0008u);
    EXPECT_EQ(tavrenio::IoctlCode(3), 0x80FF000Cu);
    EXPECT_EQ(tavrenio::IoctlCode(4), 0x80FF0010u);
    EXPECT_EQ(tavrenio::IoctlCode(5), 0x80FF0014u);
    // The unit throws nothing, not even for a function the driver does not have.
    for (const DWORD function : {DWORD(0), DWORD(1), DWORD(6), DWORD(0xFFFFFFFF)})
        EXPECT_EQ(tavrenio::IoctlCode(function), 0u) << function;
}

TEST_F(Tavrenio, OlderFamilyWritesWithPortInstructionsAndTouchesNoService)
{
    // An unknown platform id such as 3 is handled like the older ones: only the NT id selects the
    // driver.
    for (const DWORD platformId : {VER_PLATFORM_WIN32s, VER_PLATFORM_WIN32_WINDOWS, DWORD(3)}) {
        SCOPED_TRACE(platformId);
        // The unit goes on using this host after initialization, so finalization has to come
        // before the end of the loop body.
        TestHost older;
        older.platformId = platformId;
        tavrenio::initialization(older);
        EXPECT_THAT(older.calls, ElementsAre("GetVersionExA(ptr)"));
        // No driver exists here; true means that writes can take effect.
        EXPECT_TRUE(tavrenio::DriverOpened());
        EXPECT_TRUE(tavrenio::DirectIO());

        // There is no driver to fall back on, so direct mode cannot be switched off.
        tavrenio::SetDirectIO(false);
        EXPECT_TRUE(tavrenio::DirectIO());
        // Each value is cut to its width: 0x1FF is written as 0xFF and 0x12345 as 0x2345. Width 3
        // has no instruction, so the last write leaves no call.
        tavrenio::PortWriteX(0x378, 0, 0x1FF);
        tavrenio::PortWriteX(0x378, 1, 0x12345);
        tavrenio::PortWriteX(0x378, 2, -1);
        tavrenio::PortWriteX(0x378, 3, 1);
        tavrenio::finalization();
        EXPECT_THAT(older.calls,
                    ElementsAre("GetVersionExA(ptr)", "PortOutByte(0x378,0xFF)",
                                "PortOutWord(0x378,0x2345)", "PortOutDword(0x378,0xFFFFFFFF)"));
    }
}

TEST_F(Tavrenio, DriverAlreadyRunningIsOpenedWithoutInstallAndRemovedAtUnload)
{
    // With nothing scripted, the first device open succeeds.
    load();
    EXPECT_THAT(host.calls, ElementsAre("GetVersionExA(ptr)", OpenDevice));
    EXPECT_TRUE(tavrenio::DriverOpened());
    EXPECT_FALSE(tavrenio::DirectIO());
    EXPECT_EQ(tavrenio::DeviceHandle(), TestHost::DeviceHandleValue);

    host.clearRecord();
    tavrenio::finalization();
    // The stop opens the service first, then the remove opens it again with wider access. This
    // happens although this load did not install the driver.
    EXPECT_THAT(host.callsNamed("OpenServiceA"),
                ElementsAre("OpenServiceA(mgr,\"tavrenio\",0x20)",
                            "OpenServiceA(mgr,\"tavrenio\",0xF01FF)"));
    EXPECT_THAT(host.callsNamed("ControlService"), ElementsAre("ControlService(svc,0x1,ptr)"));
    EXPECT_THAT(host.callsNamed("DeleteService"), ElementsAre("DeleteService(svc)"));
}

TEST_F(Tavrenio, AlreadyExistsCountsAsAnOpenedDevice)
{
    // The open reports this code, yet the load accepts it as success and does not go on to
    // install.
    host.script("CreateFileA", {ERROR_ALREADY_EXISTS});
    load();
    EXPECT_TRUE(tavrenio::DriverOpened());
    EXPECT_TRUE(host.callsNamed("OpenSCManagerA").empty());
}

TEST_F(Tavrenio, MissingDriverIsRemovedInstalledStartedAndOpened)
{
    noDriverRunning();
    load();
    EXPECT_TRUE(tavrenio::DriverOpened());
    // The order matters: the old registration goes before the new one is created, and the device
    // is opened again only after the start. The stop and the remove close one handle each, as
    // their service open fails; the install and the start close two.
    EXPECT_THAT(host.calls,
                ElementsAre("GetVersionExA(ptr)", OpenDevice,
                            // the leftover registration is stopped and removed first
                            "OpenSCManagerA(null,null,0x1)", "OpenServiceA(mgr,\"tavrenio\",0x20)",
                            "CloseServiceHandle(open)", "OpenSCManagerA(null,null,0xF003F)",
                            "OpenServiceA(mgr,\"tavrenio\",0xF01FF)", "CloseServiceHandle(open)",
                            "GetModuleFileNameA(0x0,ptr,0x1000)",
                            "OpenSCManagerA(null,null,0xF003F)",
                            "CreateServiceA(mgr,\"tavrenio\",\"tavrenio\",0xF01FF,0x1,0x3,0x1,"
                            "\"/opt/moradel/tavrenio.sys\",null,null,null,null,null)",
                            "CloseServiceHandle(open)", "CloseServiceHandle(open)",
                            "OpenSCManagerA(null,null,0x1)", "OpenServiceA(mgr,\"tavrenio\",0x10)",
                            "StartServiceA(svc,0x0,null)", "CloseServiceHandle(open)",
                            "CloseServiceHandle(open)", OpenDevice));
}

TEST_F(Tavrenio, WithoutADriverEveryWriteAndDirectSwitchIsDropped)
{
    const struct
    {
        const char *name;
        std::function<void(TestHost &)> script;
        bool serviceCallsAtUnload;
    } cases[] = {
        {"driver file missing",
         [](TestHost &h) { h.script("StartServiceA", {ERROR_FILE_NOT_FOUND}); }, false},
        {"no rights to register",
         [](TestHost &h) {
             // Connect rights are enough for the start to open the manager, so the service open
             // must fail as well, and for more than one call. That is why it is set as a default
             // and not as a single scripted code.
             h.managerRights = SC_MANAGER_CONNECT;
             h.setDefault("OpenServiceA", ERROR_SERVICE_DOES_NOT_EXIST);
         },
         false},
        {"no rights at all",
         [](TestHost &h) { h.setDefault("OpenSCManagerA", ERROR_ACCESS_DENIED); }, false},
        {"started but the device does not open",
         [](TestHost &h) { h.script("CreateFileA", {ERROR_FILE_NOT_FOUND}); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestHost h;
        // Makes the first open fail in each case, so the load has to try an install. The last case
        // queues a second code behind this one, so the open after the start fails too.
        h.script("CreateFileA", {ERROR_FILE_NOT_FOUND});
        c.script(h);
        tavrenio::initialization(h);
        EXPECT_FALSE(tavrenio::DriverOpened());
        EXPECT_EQ(tavrenio::DeviceHandle(), INVALID_HANDLE_VALUE);

        h.clearRecord();
        // Without an opened driver the switch is ignored. If it were accepted, the writes below
        // would go out as port instructions.
        tavrenio::SetDirectIO(true);
        EXPECT_FALSE(tavrenio::DirectIO());
        tavrenio::PortWriteX(0x378, 0, 1);
        tavrenio::PortWriteX(0x378, 2, 1);
        // Unloading makes no host call either when the load ended without an opened device.
        tavrenio::finalization();
        EXPECT_THAT(h.calls, IsEmpty());
    }
}

TEST_F(Tavrenio, DriverRequestCarriesTheCallersArgumentsUnchanged)
{
    load();
    const struct
    {
        std::int32_t port, width, value;
    } cases[] = {
        {0x378, 0, 0x5A},       {0x378, 7, 0x5A}, // width not range-tested
        {0x12378, 0, 1},                          // port whole, beyond 16 bits
        {-1, -1, -1},                             // all 32 bits of each field
        {0x278, 2, 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        // Leaves one request in the record for each case, so index 0 below is the write itself.
        host.clearRecord();
        tavrenio::PortWriteX(c.port, c.width, c.value);
        ASSERT_EQ(host.requests.size(), 1u);
        // The input size 0xC is the three four-byte fields of the record; a write asks for no
        // output.
        EXPECT_EQ(host.calls[0], "DeviceIoControl(0x7000,0x80FF0008,ptr,0xC,null,0x0,ptr,null)");
        EXPECT_EQ(host.requests[0].input, record(DWORD(c.port), DWORD(c.width), DWORD(c.value)));
    }
}

TEST_F(Tavrenio, DirectAccessSendsItsRequestAndThenWritesWithPortInstructions)
{
    load();
    host.clearRecord();
    // The switch is a request without input or output: its control code alone says what is wanted.
    tavrenio::SetDirectIO(true);
    EXPECT_TRUE(tavrenio::DirectIO());
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.calls[0], "DeviceIoControl(0x7000,0x80FF000C,null,0x0,null,0x0,ptr,null)");

    host.clearRecord();
    // Only the low byte is written, so 0x1A5 becomes 0xA5.
    tavrenio::PortWriteX(0x378, 0, 0x1A5);
    tavrenio::PortWriteX(0x12378, 1, 0x1BEEF); // low 16 bits of port and value
    tavrenio::PortWriteX(0x378, 2, 0x7);
    tavrenio::PortWriteX(0x378, 3, 0x7); // no such width: nothing
    EXPECT_THAT(host.calls, ElementsAre("PortOutByte(0x378,0xA5)", "PortOutWord(0x2378,0xBEEF)",
                                        "PortOutDword(0x378,0x7)"));

    host.clearRecord();
    tavrenio::SetDirectIO(false);
    EXPECT_EQ(host.calls.at(0), "DeviceIoControl(0x7000,0x80FF0010,null,0x0,null,0x0,ptr,null)");
    tavrenio::PortWriteX(0x378, 0, 1);
    // One request for switching direct access off and one for the write, which goes through the
    // driver again.
    EXPECT_EQ(host.requests.size(), 2u);
    EXPECT_TRUE(host.callsNamed("PortOut").empty());
}

TEST_F(Tavrenio, DirectAccessIsSetEvenWhenTheDriverRefusesIt)
{
    load();
    // The result of the request is not used: the mode changes even if the driver answers with an
    // error.
    host.script("DeviceIoControl", {ERROR_ACCESS_DENIED});
    tavrenio::SetDirectIO(true);
    EXPECT_TRUE(tavrenio::DirectIO());
}

TEST_F(Tavrenio, DriverPathIsTheExecutablesFolderPlusTheFileName)
{
    // The folder loses its trailing separator unless that separator is the root or follows another
    // one, and then "/tavrenio.sys" is added. So "/opt/moradel/moradel" gives a single separator,
    // while "/a//moradel" keeps the folder "/a//" and ends up with three.
    const struct
    {
        const char *module;
        const char *driver;
    } cases[] = {
        {"/opt/moradel/moradel", "/opt/moradel/tavrenio.sys"},
        {"/moradel", "//tavrenio.sys"},       // root folder: doubled separator
        {"/a//moradel", "/a///tavrenio.sys"}, // the rule keeps a separator after one
        {"/opt/moradel (deleted)/x", "/opt/moradel (deleted)/tavrenio.sys"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavrenio::DriverPath(c.module), c.driver) << c.module;

    // The same rule seen through a whole load: the path given to CreateServiceA comes from the
    // module path of the host.
    noDriverRunning();
    host.modulePath = "/moradel";
    load();
    EXPECT_THAT(host.callsNamed("CreateServiceA").at(0),
                ::testing::HasSubstr("\"//tavrenio.sys\""));
}

TEST_F(Tavrenio, DriverPathLongerThanTheLimitIsNeverTruncated)
{
    const std::string suffix = "/tavrenio.sys";
    for (const std::size_t length : {std::size_t(254), std::size_t(255), std::size_t(300)}) {
        SCOPED_TRACE(length);
        TestHost h;
        h.script("CreateFileA", {ERROR_FILE_NOT_FOUND});
        // The suffix has 13 characters, so for length 254 the folder is a slash and 240 letters,
        // 241 in all, and the full driver path is exactly 254 long.
        const std::string folder = "/" + std::string(length - suffix.size() - 1, 'd');
        h.modulePath = folder + "/moradel";
        tavrenio::initialization(h);
        // The added one is for the terminating null, which must fit within the limit too.
        const bool fits = length + 1 <= tavrenio::MaxDriverPath;
        EXPECT_EQ(tavrenio::DriverOpened(), fits);
        if (fits) {
            EXPECT_THAT(h.callsNamed("CreateServiceA").at(0),
                        ::testing::HasSubstr("\"" + folder + suffix + "\""));
        } else {
            // A path over the limit stops the load before anything is registered or started, so no
            // shortened path reaches the service manager.
            EXPECT_TRUE(h.callsNamed("CreateServiceA").empty());
            EXPECT_TRUE(h.callsNamed("StartServiceA").empty());
        }
    }
}

TEST_F(Tavrenio, UnreadableModulePathFailsTheStart)
{
    host.script("CreateFileA", {ERROR_FILE_NOT_FOUND});
    // The load asks for the path with a buffer of 0x1000, that is 4096 characters, so 5000 do not
    // fit. A cut path would name the wrong folder, so it counts as a failure and no service is
    // created.
    host.modulePath = std::string(5000, 'x'); // longer than any buffer: truncated
    load();
    EXPECT_FALSE(tavrenio::DriverOpened());
    EXPECT_TRUE(host.callsNamed("CreateServiceA").empty());
}

} // namespace
