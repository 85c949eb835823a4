// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxHost.h"
#include "port/ddkint.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <thread>

namespace {

using namespace platform;
using support::FakeLinuxSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Drives LinuxHost through the Windows-style calls it offers (service manager, device, port,
// module path and priority) and checks results, error codes and what reaches the port. Most tests
// share a fixture that pairs a fresh host with a FakeLinuxSystem, whose files, clock and faults
// the test sets. The usual path is to install, start, open the device and send requests, then look
// at the port's registers, the write history or the recorded system calls. Starting needs an
// installed service, and the device opens only while its driver runs. A few tests use the real
// system instead.
const char *const DriverFilePath = "/opt/moradel/tavrenio.sys";
const char *const Device = "\\\\.\\TAVRENIO";

// The service helpers go through ddkint and return a Win32 error code, 0 for success, while the
// device helpers call the host directly and leave the reason for a failure in GetLastError.
class LinuxHostTest : public ::testing::Test
{
public:
    // Gives the tests a driver file that starts without hardware. The file is read at start, not
    // at install, so a test may replace this text up to the moment it calls start().
    LinuxHostTest() { system.files[DriverFilePath] = "port = virtual\n"; }

    DWORD install(const char *path = DriverFilePath)
    {
        return ddkint::InstallDriverService(host, path, "tavrenio");
    }
    DWORD start() { return ddkint::StartDriverService(host, "tavrenio"); }
    DWORD stop() { return ddkint::StopDriverService(host, "tavrenio"); }
    DWORD remove() { return ddkint::RemoveDriverService(host, "tavrenio"); }

    SC_HANDLE manager(DWORD access = SC_MANAGER_ALL_ACCESS)
    {
        return host.OpenSCManagerA(nullptr, nullptr, access);
    }
    HANDLE openDevice()
    {
        return host.CreateFileA(Device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, 0);
    }
    // Sends a request that has no output buffer, so the returned count must be 0 whether the
    // request succeeds or fails.
    BOOL request(HANDLE device, DWORD code, void *in = nullptr, DWORD inSize = 0)
    {
        // Starts at a wrong value, so the check below fails if the host leaves the count
        // unwritten.
        DWORD returned = 7;
        const BOOL ok =
            host.DeviceIoControl(device, code, in, inSize, nullptr, 0, &returned, nullptr);
        EXPECT_EQ(returned, 0u);
        return ok;
    }
    // Packs port, width and value as three little-endian DWORDs, 12 bytes in all. Width is a code:
    // 0 for a byte, 1 for a word. Port 0x378 becomes 78 03 00 00. A smaller size sends a cut
    // record; the buffer holds 16 bytes, so size must not exceed that.
    BOOL write(HANDLE device, DWORD port, DWORD width, DWORD value, DWORD size = 12)
    {
        BYTE record[16] = {};
        for (int b = 0; b < 4; ++b) {
            record[b] = BYTE(port >> (8 * b));
            record[4 + b] = BYTE(width >> (8 * b));
            record[8 + b] = BYTE(value >> (8 * b));
        }
        // The function number sits above the two lowest bits of the code: 0x08 is function 2, the
        // write. In the same way 0x0C grants direct port access, 0x10 withdraws it and 0x14 reads.
        return request(device, 0x80FF0008, record, size);
    }
    // Counts from the port's base, so index 1 is 0x379. It needs a running driver on the virtual
    // port, since there is no virtual state otherwise.
    BYTE reg(int index) { return host.virtualPortState().value().registers.at(index); }

    // Must be declared before host, which is built on it and has to be destroyed first.
    FakeLinuxSystem system;
    LinuxHost host{system};
};

// The steps run in order on one host, and each expected code depends on the state the earlier
// steps left, so a step can't be moved or dropped alone.
TEST_F(LinuxHostTest, ServiceLifecycleFollowsTheManagersRules)
{
    const struct
    {
        const char *step;
        // The address of start or stop fits here directly. install needs a lambda, because a
        // default argument is not carried along by a member function's address.
        std::function<DWORD(LinuxHostTest &)> run;
        DWORD expected;
    } steps[] = {
        {"start unregistered", &LinuxHostTest::start, ERROR_SERVICE_DOES_NOT_EXIST},
        {"stop unregistered", &LinuxHostTest::stop, ERROR_SERVICE_DOES_NOT_EXIST},
        {"install", [](LinuxHostTest &t) { return t.install(); }, ERROR_SUCCESS},
        {"install again", [](LinuxHostTest &t) { return t.install(); }, ERROR_SERVICE_EXISTS},
        {"stop registered", &LinuxHostTest::stop, ERROR_SERVICE_NOT_ACTIVE},
        {"start", &LinuxHostTest::start, ERROR_SUCCESS},
        {"start again", &LinuxHostTest::start, ERROR_SERVICE_ALREADY_RUNNING},
        {"stop", &LinuxHostTest::stop, ERROR_SUCCESS},
        {"stop again", &LinuxHostTest::stop, ERROR_SERVICE_NOT_ACTIVE},
        {"start after stop", &LinuxHostTest::start, ERROR_SUCCESS},
        // Marked while running: it stays until it is stopped, and takes no new handle.
        {"remove running", &LinuxHostTest::remove, ERROR_SUCCESS},
        {"install while marked", [](LinuxHostTest &t) { return t.install(); },
         ERROR_SERVICE_MARKED_FOR_DELETE},
        {"start while marked", &LinuxHostTest::start, ERROR_SERVICE_MARKED_FOR_DELETE},
    };
    for (const auto &s : steps)
        EXPECT_EQ(s.run(*this), s.expected) << s.step;
}

// Deletion needs two things: the service stopped and no handle open on it. Here the service stops
// first and the open handle is what delays its removal.
TEST_F(LinuxHostTest, DeletedServiceGoesOnceStoppedAndItsLastHandleClosed)
{
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const SC_HANDLE scm = manager();
    const SC_HANDLE held = host.OpenServiceA(scm, "TAVRENIO", SERVICE_ALL_ACCESS); // any case
    ASSERT_NE(held, 0);

    // The stop returns as soon as it is accepted; the remove right after it is not held up.
    SERVICE_STATUS status;
    ASSERT_TRUE(host.ControlService(held, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(remove(), 0u);
    EXPECT_EQ(install(), ERROR_SERVICE_MARKED_FOR_DELETE); // our handle keeps it

    // Closing the last handle finishes the deletion, so start no longer finds the name and install
    // can take it again.
    EXPECT_TRUE(host.CloseServiceHandle(held));
    EXPECT_EQ(start(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(install(), 0u);
    EXPECT_TRUE(host.CloseServiceHandle(scm));
}

TEST_F(LinuxHostTest, InstallUnderATakenNameLeavesTheRegistrationAlone)
{
    ASSERT_EQ(install(), 0u);
    // The fake system has no file at this path. Had the refused install changed the registration,
    // the start below would fail.
    EXPECT_EQ(install("/elsewhere/tavrenio.sys"), ERROR_SERVICE_EXISTS);
    EXPECT_EQ(start(), 0u); // still the first driver file
}

// The refused operations come first, while the service is installed but stopped. A stop without
// the right gives ERROR_ACCESS_DENIED and not ERROR_SERVICE_NOT_ACTIVE, so rights are checked
// before state. The last two rows then start and stop it for real, in that order.
TEST_F(LinuxHostTest, EachHandleCarriesOnlyTheRightsItWasOpenedWith)
{
    ASSERT_EQ(install(), 0u);
    const SC_HANDLE full = manager();
    const struct
    {
        DWORD access;
        const char *operation;
        DWORD expected;
    } cases[] = {
        {SERVICE_START, "stop", ERROR_ACCESS_DENIED},
        {SERVICE_START, "delete", ERROR_ACCESS_DENIED},
        {SERVICE_STOP, "start", ERROR_ACCESS_DENIED},
        {SERVICE_STOP, "delete", ERROR_ACCESS_DENIED},
        {DELETE, "start", ERROR_ACCESS_DENIED},
        {SERVICE_START, "start", ERROR_SUCCESS},
        {SERVICE_STOP, "stop", ERROR_SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " with access " + std::to_string(c.access));
        // Opening succeeds with any of these rights; the refusal comes when the handle is used for
        // something else.
        const SC_HANDLE service = host.OpenServiceA(full, "tavrenio", c.access);
        ASSERT_NE(service, 0);
        SERVICE_STATUS status;
        const std::string op = c.operation;
        const BOOL ok = op == "start"  ? host.StartServiceA(service, 0, nullptr)
                        : op == "stop" ? host.ControlService(service, SERVICE_CONTROL_STOP, &status)
                                       : host.DeleteService(service);
        // The last error is read only after a failure, so the result of a successful call doesn't
        // depend on it.
        EXPECT_EQ(ok ? ERROR_SUCCESS : host.GetLastError(), c.expected);
        EXPECT_TRUE(host.CloseServiceHandle(service));
    }

    // A manager handle with just the connect right can't create a service, yet it can still open
    // an existing one.
    const SC_HANDLE connectOnly = manager(SC_MANAGER_CONNECT);
    EXPECT_EQ(host.CreateServiceA(connectOnly, "other", nullptr, SERVICE_ALL_ACCESS,
                                  SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  DriverFilePath, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(host.GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_NE(host.OpenServiceA(connectOnly, "tavrenio", SERVICE_START), 0);
}

// A handle is checked for its kind as well as its existence: a live manager handle is refused
// where a service is wanted, and the reverse, with the same error as a number that was never
// handed out.
TEST_F(LinuxHostTest, HandlesOfTheWrongKindOrClosedAreInvalid)
{
    ASSERT_EQ(install(), 0u);
    const SC_HANDLE scm = manager();
    const SC_HANDLE service = host.OpenServiceA(scm, "tavrenio", SERVICE_ALL_ACCESS);
    SERVICE_STATUS status;
    const struct
    {
        const char *name;
        std::function<bool()> call;
    } cases[] = {
        {"unknown handle to start", [&] { return host.StartServiceA(0x999, 0, nullptr) != 0; }},
        {"manager handle to stop",
         [&] { return host.ControlService(scm, SERVICE_CONTROL_STOP, &status) != 0; }},
        {"service handle as manager",
         [&] { return host.OpenServiceA(service, "tavrenio", SERVICE_START) != 0; }},
        {"manager handle to delete", [&] { return host.DeleteService(scm) != 0; }},
        {"unknown handle to close", [&] { return host.CloseServiceHandle(0x999) != 0; }},
        {"null handle", [&] { return host.DeleteService(0) != 0; }},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(host.GetLastError(), ERROR_INVALID_HANDLE) << c.name;
    }
    EXPECT_TRUE(host.CloseServiceHandle(service));
    // Closing twice is an error, as the first close already ended the handle.
    EXPECT_FALSE(host.CloseServiceHandle(service));
    EXPECT_EQ(host.GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(LinuxHostTest, DeviceExistsWhileTheDriverRuns)
{
    // Without a running driver the device name doesn't exist, which is reported as a missing file.
    EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(host.GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    EXPECT_EQ(host.CreateFileA("\\\\.\\OTHER", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(host.GetLastError(), ERROR_FILE_NOT_FOUND);
    const HANDLE first = openDevice();
    EXPECT_NE(first, INVALID_HANDLE_VALUE);
    // The successful open resets the last error, which the failed open just before had set to
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(host.GetLastError(), ERROR_SUCCESS);
    // Device names match in any case, and a second handle can be open beside the first.
    EXPECT_NE(host.CreateFileA("\\\\.\\tavrenio", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0),
              INVALID_HANDLE_VALUE);

    ASSERT_EQ(stop(), 0u);
    EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
    // A handle opened before the stop is still recognised, so the error is
    // ERROR_DEVICE_NOT_CONNECTED and not ERROR_INVALID_HANDLE.
    EXPECT_FALSE(write(first, 0x378, 0, 1));
    EXPECT_EQ(host.GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

    // A handle from before a restart stays dead; a new one works.
    ASSERT_EQ(start(), 0u);
    EXPECT_FALSE(write(first, 0x378, 0, 1));
    EXPECT_TRUE(write(openDevice(), 0x378, 0, 1));
}

TEST_F(LinuxHostTest, DriverRequestsWriteValidRecordsAndRefuseTheRest)
{
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const HANDLE device = openDevice();

    // Width 0 writes one byte, so of 0x1A5 just the low 0xA5 reaches the register.
    EXPECT_TRUE(write(device, 0x378, 0, 0x1A5));
    EXPECT_EQ(reg(0), 0xA5);
    // A word goes out low byte first: 0xBEEF at 0x379 puts 0xEF in register 1 and 0xBE in register
    // 2.
    EXPECT_TRUE(write(device, 0x379, 1, 0xBEEF));
    EXPECT_EQ(reg(1), 0xEF);
    EXPECT_EQ(reg(2), 0xBE);

    // The refused writes carry 0x77, a value that would show in register 0 if one got through.
    // Port 0x10378 matters because cutting it to 16 bits would give the valid 0x378. Error 1, for
    // the unknown function, is ERROR_INVALID_FUNCTION.
    const struct
    {
        const char *name;
        std::function<BOOL()> call;
        DWORD error;
    } refused[] = {
        {"width 3", [&] { return write(device, 0x378, 3, 0x77); }, ERROR_INVALID_PARAMETER},
        {"port beyond 16 bits", [&] { return write(device, 0x10378, 0, 0x77); },
         ERROR_INVALID_PARAMETER},
        {"short record", [&] { return write(device, 0x378, 0, 0x77, 11); },
         ERROR_INVALID_PARAMETER},
        {"no record", [&] { return request(device, 0x80FF0008); }, ERROR_INVALID_PARAMETER},
        {"unknown function", [&] { return request(device, 0x80FF0018); }, 1},
        {"unknown handle", [&] { return write(0x4242, 0x378, 0, 0x77); }, ERROR_INVALID_HANDLE},
    };
    for (const auto &r : refused) {
        EXPECT_FALSE(r.call()) << r.name;
        EXPECT_EQ(host.GetLastError(), r.error) << r.name;
    }
    // Still the value of the first write, so none of the refused requests touched the data
    // register.
    EXPECT_EQ(reg(0), 0xA5);
}

TEST_F(LinuxHostTest, PortInstructionsReachThePortOnlyWhileDirectAccessIsGranted)
{
    // Collects what the port observer reports, one line per write, such as "378 0 00000033" for
    // port, width code and value in hex.
    struct Seen
    {
        std::vector<std::string> writes;
        // Static because the observer is a plain function pointer; the object comes back through
        // the untyped first argument.
        static void record(void *self, WORD port, DWORD width, DWORD value)
        {
            static_cast<Seen *>(self)->writes.push_back(FakeLinuxSystem::hex(port, 1) + " " +
                                                        std::to_string(width) + " " +
                                                        FakeLinuxSystem::hex(value, 8));
        }
    } seen;
    host.setPortObserver({&Seen::record, &seen});

    // An instruction that may not reach the port is dropped without an error, so these calls
    // return nothing to check. The registers and the observer's list show the effect instead.
    host.PortOutByte(0x378, 0x11); // no driver at all
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const HANDLE device = openDevice();
    host.PortOutByte(0x378, 0x22); // not granted
    EXPECT_EQ(reg(0), 0);

    // Grants direct access. From here the port instructions work without going through a device
    // request.
    ASSERT_TRUE(request(device, 0x80FF000C));
    EXPECT_TRUE(host.directAccessGranted());
    host.PortOutByte(0x378, 0x33);
    host.PortOutWord(0x378, 0x4455);
    host.PortOutDword(0x37C, 0x66778899);
    // The word 0x4455 overwrote the earlier byte 0x33: 0x55 went to register 0 and 0x44 to
    // register 1. The double word at 0x37C fills registers 4 to 7, its top byte 0x66 landing in
    // the last.
    EXPECT_EQ(reg(0), 0x55);
    EXPECT_EQ(reg(1), 0x44);
    EXPECT_EQ(reg(7), 0x66);

    // Withdraws the grant, so the next byte is dropped and register 0 keeps 0x55.
    ASSERT_TRUE(request(device, 0x80FF0010));
    host.PortOutByte(0x378, 0x77);
    EXPECT_EQ(reg(0), 0x55);

    // A stop withdraws the grant with the driver; a restart does not bring it back.
    ASSERT_TRUE(request(device, 0x80FF000C));
    ASSERT_EQ(stop(), 0u);
    host.PortOutByte(0x378, 0x88);
    ASSERT_EQ(start(), 0u);
    EXPECT_FALSE(host.directAccessGranted());
    host.PortOutByte(0x378, 0x99);
    // Zero, not the earlier 0x55: a restart begins with cleared registers, and the last write was
    // dropped.
    EXPECT_EQ(reg(0), 0);

    // Three of the eight instructions reached the port. The observer hears of those alone, so
    // dropped writes leave no trace in its list.
    EXPECT_THAT(seen.writes, ElementsAre("378 0 00000033", "378 1 00004455", "37C 2 66778899"));
}

// Function 5: port and width in, value and wired inputs out.
TEST_F(LinuxHostTest, ReadRequestsReplyWithTheValueAndTheWiredInputs)
{
    // Wires two status lines, S3 and S7, so that the second half of the reply, the mask of wired
    // inputs, has bits to show.
    system.files[DriverFilePath] = "port = virtual\nhome = S3 0\nemergenza = S7\n";
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const HANDLE device = openDevice();
    // Sends a read and turns the outcome into one line of text: "ok" or the error code, then the
    // returned count, then the eight reply bytes in hex. The last error is taken inside, so a
    // later call can't disturb it.
    const auto read = [&](DWORD port, DWORD width, DWORD inSize = 8, DWORD outSize = 8) {
        BYTE record[8] = {};
        for (int b = 0; b < 4; ++b) {
            record[b] = BYTE(port >> (8 * b));
            record[4 + b] = BYTE(width >> (8 * b));
        }
        // The 0xEE filling shows which bytes the host wrote; a refused request must leave all
        // eight as they are.
        BYTE reply[12] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        DWORD returned = 7;
        const BOOL ok = host.DeviceIoControl(device, 0x80FF0014, record, inSize, reply, outSize,
                                             &returned, nullptr);
        std::string text = ok ? "ok" : "error " + std::to_string(host.GetLastError());
        text += " " + std::to_string(returned);
        for (int i = 0; i < 8; ++i)
            text += " " + FakeLinuxSystem::hex(reply[i], 2);
        return text;
    };
    // At home, S3 high; S7 (BUSY) low, which the image gives as 1.
    EXPECT_EQ(read(0x379, 0), "ok 8 88 00 00 00 88 00 00 00");
    EXPECT_TRUE(write(device, 0x378, 0, 0x5A));
    // A word read at 0x378 gives the data register, 0x5A, then the status register, 0x88. The mask
    // follows the same layout: 00 for data, which has no wired inputs, and 88 for status.
    EXPECT_EQ(read(0x378, 1), "ok 8 5A 88 00 00 00 88 00 00");

    // The reads run while this table is being filled; the loop below just compares their texts.
    // Error 87 is ERROR_INVALID_PARAMETER and 122 is ERROR_INSUFFICIENT_BUFFER, which a 7-byte
    // buffer gets for an 8-byte reply.
    const struct
    {
        const char *name;
        std::string reply;
        const char *expected;
    } refused[] = {
        {"width 3", read(0x379, 3), "error 87 0 EE EE EE EE EE EE EE EE"},
        {"port beyond 16 bits", read(0x10379, 0), "error 87 0 EE EE EE EE EE EE EE EE"},
        {"short record", read(0x379, 0, 7), "error 87 0 EE EE EE EE EE EE EE EE"},
        {"no room for the reply", read(0x379, 0, 8, 7), "error 122 0 EE EE EE EE EE EE EE EE"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(r.reply, r.expected) << r.name;

    // A back end that cannot read fails the request and leaves the reply alone.
    ASSERT_EQ(stop(), 0u);
    system.files[DriverFilePath] = "port = ppdev\nbase = 378\n";
    ASSERT_EQ(start(), 0u);
    const HANDLE ppdev = openDevice();
    system.parportStatus = 0x3F;
    // Port 0x379 in little-endian order, and width 0 from the zeros that fill the rest.
    BYTE record[8] = {0x79, 0x03};
    BYTE reply[8] = {};
    DWORD returned = 0;
    ASSERT_TRUE(host.DeviceIoControl(ppdev, 0x80FF0014, record, 8, reply, 8, &returned, nullptr));
    EXPECT_EQ(reply[0], 0x3F);
    // On this back end bits 3 to 7, the five status lines, all count as wired, though the driver
    // file names no inputs.
    EXPECT_EQ(reply[4], 0xF8);
    // From here the fake device fails when its status is read, as one that has gone away would.
    system.parportReadError = ENODEV;
    BYTE untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(
        host.DeviceIoControl(ppdev, 0x80FF0014, record, 8, untouched, 8, &returned, nullptr));
    // Error 30 is ERROR_READ_FAULT. The count goes back to 0 from the 8 of the successful read.
    EXPECT_EQ(host.GetLastError(), 30u);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_THAT(host.driverFailure().italian(), HasSubstr("degli ingressi non"));
    // The device of a driver that has stopped answers nothing.
    ASSERT_EQ(stop(), 0u);
    EXPECT_FALSE(host.DeviceIoControl(ppdev, 0x80FF0014, record, 8, reply, 8, &returned, nullptr));
}

TEST_F(LinuxHostTest, PortInputInstructionsRunOnlyWhileDirectAccessIsGranted)
{
    system.files[DriverFilePath] = "port = virtual\nfinecorsa avanti = S5 0\n";
    // A value that no read here returns, so that a refused instruction can be seen to leave the
    // variable alone.
    BYTE byte = 0x42;
    EXPECT_FALSE(host.PortInByte(0x379, &byte)); // no driver at all
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const HANDLE device = openDevice();
    EXPECT_FALSE(host.PortInByte(0x379, &byte)); // not granted
    EXPECT_EQ(byte, 0x42);

    ASSERT_TRUE(request(device, 0x80FF000C));
    EXPECT_TRUE(host.PortInByte(0x379, &byte));
    // S5 high gives 0x20. S7 is not wired and low, and since BUSY is inverted it reads as 1, which
    // adds 0x80.
    EXPECT_EQ(byte, 0xA0);
    host.PortOutByte(0x378, 0x5A);
    WORD word = 0;
    EXPECT_TRUE(host.PortInWord(0x378, &word));
    // The low byte is the data register with the 0x5A just written, the high byte the status
    // register with 0xA0.
    EXPECT_EQ(word, 0xA05A);
    DWORD dword = 0;
    EXPECT_TRUE(host.PortInDword(0x37E, &dword));
    EXPECT_EQ(dword, 0u); // two registers, then beyond the port
    // A null target is refused even while access is granted.
    EXPECT_FALSE(host.PortInByte(0x379, nullptr));

    ASSERT_TRUE(request(device, 0x80FF0010));
    EXPECT_FALSE(host.PortInByte(0x379, &byte));
}

TEST_F(LinuxHostTest, WriteHistoryIsKeptOnRequestAcrossRestartsOnTheVirtualPortOnly)
{
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    // Without a request the state has no history at all, which differs from an empty one.
    EXPECT_EQ(host.virtualPortState()->history, nullptr);
    // Sets the fake clock, in microseconds, so that the time stamp of the write is known in
    // advance.
    system.now = 40;
    host.keepWriteHistory(true);
    const HANDLE device = openDevice();
    ASSERT_TRUE(write(device, 0x378, 0, 0x09));
    auto state = host.virtualPortState();
    ASSERT_NE(state->history, nullptr);
    EXPECT_EQ(state->history->count(), 1u);
    EXPECT_EQ(state->history->at(0).microseconds, 40u);
    EXPECT_EQ(state->now, 40u);

    ASSERT_EQ(stop(), 0u);
    // A stopped driver has no port state, so the history goes with it.
    EXPECT_FALSE(host.virtualPortState());
    ASSERT_EQ(start(), 0u);
    // The request belongs to the host and outlives the driver: the restarted port keeps a history
    // again, but a new and empty one.
    ASSERT_NE(host.virtualPortState()->history, nullptr);
    EXPECT_EQ(host.virtualPortState()->history->count(), 0u);

    ASSERT_EQ(stop(), 0u);
    system.files[DriverFilePath] = "port = ppdev\nbase = 378\n";
    ASSERT_EQ(start(), 0u);
    // The driver runs, but on a real back end, which the virtual state doesn't cover.
    EXPECT_FALSE(host.virtualPortState());
}

// A real rig's window watches the writes the panel makes; until it asks, nothing is kept.
TEST_F(LinuxHostTest, RealBackEndKeepsItsDataWritesOnlyOnRequest)
{
    system.files[DriverFilePath] = "port = ppdev\nbase = 378\n";
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const HANDLE device = openDevice();
    // Written before any history is asked for; it must turn up later as the starting value, not as
    // an entry.
    ASSERT_TRUE(write(device, 0x378, 0, 0x03));
    auto state = host.portState();
    ASSERT_TRUE(state);
    EXPECT_FALSE(host.virtualPortState());
    EXPECT_EQ(state->kind, backends::PortKind::Ppdev);
    EXPECT_EQ(state->rig, "ppdev /dev/parport0");
    EXPECT_EQ(state->base, 0x378);
    EXPECT_EQ(state->registers[0], 0x03);
    EXPECT_EQ(state->history, nullptr);

    system.now = 70;
    host.keepWriteHistory(true);
    ASSERT_TRUE(write(device, 0x37A, 0, 0x04));   // control: not the data register
    // Of these three writes two change the data register. The word at 0x377 puts its low byte 0x00
    // below the base and its high byte 0x0C on 0x378, so the history must hold 0x0C and then 0x06.
    ASSERT_TRUE(write(device, 0x377, 1, 0x0C00)); // a word whose high byte lands on data
    ASSERT_TRUE(write(device, 0x378, 0, 0x06));
    state = host.portState();
    ASSERT_NE(state->history, nullptr);
    // The data register's value when keeping began, from which a reader can tell what the first
    // entry changed.
    EXPECT_EQ(state->history->before(), 0x03);
    ASSERT_EQ(state->history->count(), 2u);
    EXPECT_EQ(state->history->at(0).data, 0x0C);
    EXPECT_EQ(state->history->at(0).microseconds, 70u);
    EXPECT_EQ(state->history->at(1).data, 0x06);
    EXPECT_EQ(state->registers[0], 0x06);
    // The device got every write as before.
    EXPECT_THAT(system.calls, ::testing::IsSupersetOf({"data 03", "data 0C", "data 06"}));

    ASSERT_EQ(stop(), 0u);
    EXPECT_FALSE(host.portState());
    ASSERT_EQ(start(), 0u);
    ASSERT_NE(host.portState()->history, nullptr);
    EXPECT_EQ(host.portState()->history->count(), 0u);

    // Switching off drops the history at once, and that choice too survives a restart.
    host.keepWriteHistory(false);
    EXPECT_EQ(host.portState()->history, nullptr);
    ASSERT_EQ(stop(), 0u);
    ASSERT_EQ(start(), 0u);
    EXPECT_EQ(host.portState()->history, nullptr);
}

// One service serves all five back ends: the driver file is swapped while the service is stopped,
// and the next start reads it.
TEST_F(LinuxHostTest, EveryBackEndNamesItsRigAndKeepsItsWritesOnlyOnRequest)
{
    const struct
    {
        const char *file;
        backends::PortKind kind;
        const char *rig;
    } cases[] = {
        {"port = virtual\n", backends::PortKind::Virtual, ""},
        {"port = ppdev\nbase = 378\n", backends::PortKind::Ppdev, "ppdev /dev/parport0"},
        {"port = direct\nallow = 378-37A\n", backends::PortKind::Direct, "direct 378-37A"},
        {"port = gpio\nlines = 0 1 2 3\n", backends::PortKind::Gpio, "gpio /dev/gpiochip0"},
        {"port = ftdi\n", backends::PortKind::Ftdi, "ftdi i:0x0403:0x6001"},
    };
    // The gpio and ftdi cases need their hardware present in the fake system; the other three
    // start without this.
    system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "", 16};
    system.ftdiAdapters.insert(backends::DefaultFtdiDevice);
    ASSERT_EQ(install(), 0u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        system.files[DriverFilePath] = c.file;
        ASSERT_EQ(start(), 0u) << host.driverFailure().italian();
        const HANDLE device = openDevice();
        // The values 0x05 and 0x0A use bits 0 to 3, so they fit the gpio case too, which lists
        // four lines.
        ASSERT_TRUE(write(device, 0x378, 0, 0x05));
        auto state = host.portState();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->kind, c.kind);
        EXPECT_EQ(state->rig, c.rig);
        // Every back end reports base 0x378, also where the driver file gives none.
        EXPECT_EQ(state->base, 0x378);
        EXPECT_EQ(state->registers[0], 0x05);
        EXPECT_EQ(state->history, nullptr);
        host.keepWriteHistory(true);
        ASSERT_TRUE(write(device, 0x378, 0, 0x0A));
        state = host.portState();
        ASSERT_NE(state->history, nullptr);
        EXPECT_EQ(state->history->before(), 0x05);
        ASSERT_EQ(state->history->count(), 1u);
        EXPECT_EQ(state->history->at(0).data, 0x0A);
        // Must be switched off before the next case, since the request outlives the driver and the
        // next check expects no history.
        host.keepWriteHistory(false);
        EXPECT_EQ(host.portState()->history, nullptr);
        ASSERT_EQ(stop(), 0u);
    }
}

TEST_F(LinuxHostTest, ExplainsWhatRunsAndWhyNothingDoes)
{
    // Even before the first start there is an explanation of why nothing runs, while the
    // description stays empty.
    EXPECT_FALSE(host.driverFailure().italian().empty());
    EXPECT_EQ(host.driverDescription().italian(), "");
    system.files[DriverFilePath] = "port = virtual\nspeed = 3\n";
    // The install succeeds although the file has an unknown key; the fault comes out at start,
    // when the file is read.
    ASSERT_EQ(install(), 0u);
    EXPECT_EQ(start(), ERROR_BAD_FORMAT);
    EXPECT_THAT(host.driverFailure().italian(), HasSubstr("chiave sconosciuta 'speed'"));

    system.files[DriverFilePath] = "port = virtual\n";
    ASSERT_EQ(start(), 0u);
    // A successful start clears the explanation of the earlier failure.
    EXPECT_EQ(host.driverFailure().italian(), "");
    EXPECT_THAT(host.driverDescription().italian(), HasSubstr("virtuale a 378"));
    EXPECT_THAT(host.driverDescription().italian(), HasSubstr("nessun hardware"));
}

// The program names its own files before the driver starts: a driver file whose outputs name
// them leaves those outputs off, and the files keep their content.
TEST_F(LinuxHostTest, TheProgramsOwnFilesAreNoDriverOutput)
{
    const std::string settingsFile = "/opt/moradel/moradel.INI";
    const std::string workingFile = "/home/user/sequenza_temp.txt";
    system.folders.insert("/home/user");
    system.files[settingsFile] = "[Indirizzo porta]\r\nIndirizzo=278\r\n";
    system.files[workingFile] = "STOP 100\r\n";
    // The first name is relative and is taken from the driver file's folder, so it means the
    // settings file; the second is given in full.
    system.files[DriverFilePath] =
        "port = virtual\nvcd = moradel.INI\ntrace = /home/user/sequenza_temp.txt\n";
    // Has to come before the start, which is when the driver decides about its outputs.
    host.setProgramFiles(settingsFile, workingFile);
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    EXPECT_TRUE(write(openDevice(), 0x378, 0, 0x01));

    EXPECT_EQ(system.files[settingsFile], "[Indirizzo porta]\r\nIndirizzo=278\r\n");
    EXPECT_EQ(system.files[workingFile], "STOP 100\r\n");
    // The driver still starts and runs; its description gives the reason for each output left off.
    EXPECT_THAT(host.driverDescription().italian(), HasSubstr("che è il file delle impostazioni"));
    EXPECT_THAT(host.driverDescription().italian(),
                HasSubstr("che è il file di lavoro della sequenza"));
}

TEST_F(LinuxHostTest, TheDriversDumpNamesTheLinesAsTheRigUsesThem)
{
    system.files[DriverFilePath] = "port = virtual\nvcd = dump.vcd\n";
    // Set before the start, as the names are in the dump as soon as the driver runs, with no write
    // needed.
    host.setLineNames({"STEP", "DIR", "EN", "D3", "D4", "D5", "D6", "D7"});
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    const std::string &dump = system.files["/opt/moradel/dump.vcd"];
    // The leading space and the closing $end pin down a whole name in the dump's variable
    // declarations, so a longer name that ends in EN would not pass.
    EXPECT_THAT(dump, HasSubstr(" STEP $end"));
    EXPECT_THAT(dump, HasSubstr(" EN $end"));
    EXPECT_THAT(dump, Not(HasSubstr(" D0 $end")));
}

TEST_F(LinuxHostTest, OnlyOneDriverHoldsTheDevice)
{
    ASSERT_EQ(install(), 0u);
    ASSERT_EQ(start(), 0u);
    // The same driver file under a second service name: installing is allowed, but starting fails
    // while the first one holds the device, and the explanation names the holder.
    ASSERT_EQ(ddkint::InstallDriverService(host, DriverFilePath, "second"), 0u);
    EXPECT_EQ(ddkint::StartDriverService(host, "second"), ERROR_ALREADY_EXISTS);
    EXPECT_THAT(host.driverFailure().italian(), HasSubstr("tavrenio"));
}

// The size includes the terminating null. The path has 20 characters, so 21 is just enough. With
// 20 the host stores 19 characters and the null, returns the size and sets
// ERROR_INSUFFICIENT_BUFFER; with 1 there is room for the null alone.
TEST_F(LinuxHostTest, ModulePathFollowsTheTruncationRule)
{
    system.executable = "/opt/moradel/moradel"; // 20 characters
    const struct
    {
        DWORD size;
        DWORD result;
        const char *text;
        DWORD error;
    } cases[] = {
        {260, 20, "/opt/moradel/moradel", ERROR_SUCCESS},
        {21, 20, "/opt/moradel/moradel", ERROR_SUCCESS},
        {20, 20, "/opt/moradel/morade", ERROR_INSUFFICIENT_BUFFER},
        {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto &c : cases) {
        char buffer[260];
        // Filled with a visible character, so a missing terminator would make the string
        // comparison fail.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(host.GetModuleFileNameA(0, buffer, c.size), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(host.GetLastError(), c.error) << c.size;
    }
    char buffer[8];
    // A module handle other than 0 is not known and gives length 0.
    EXPECT_EQ(host.GetModuleFileNameA(0x1234, buffer, sizeof buffer), 0u);
}

TEST_F(LinuxHostTest, RealModulePathIsThisExecutable)
{
    LinuxHost real;
    char buffer[MAX_PATH];
    const DWORD length = real.GetModuleFileNameA(0, buffer, sizeof buffer);
    ASSERT_GT(length, 0u);
    // Ties the test to the name of the test program; renaming that program means changing this
    // line.
    EXPECT_THAT(std::string(buffer, length), ::testing::EndsWith("/test_platform"));
}

// One " (deleted)" suffix is taken off, and only when the running file is really gone. The name
// alone can't decide it, since a file may be called so.
TEST_F(LinuxHostTest, ReplacedExecutableKeepsItsPath)
{
    const struct
    {
        const char *kernelName;
        bool removed;
        const char *path;
    } cases[] = {
        // A rebuild replaced the running file: the kernel appends " (deleted)" to its name.
        {"/opt/moradel/moradel (deleted)", true, "/opt/moradel/moradel"},
        {"/opt/moradel/moradel (deleted) (deleted)", true, "/opt/moradel/moradel (deleted)"},
        // A file that is really called so.
        {"/opt/moradel/moradel (deleted)", false, "/opt/moradel/moradel (deleted)"},
        {"/opt/moradel/moradel", true, "/opt/moradel/moradel"},
    };
    for (const auto &c : cases) {
        system.executable = c.kernelName;
        system.executableGone = c.removed;
        char buffer[MAX_PATH];
        const DWORD length = host.GetModuleFileNameA(0, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length), c.path) << c.kernelName;
        EXPECT_STREQ(buffer, c.path);
    }
}

// Run again in a copy of this program, which replaces its own file first, as a rebuild does.
TEST(RealModulePath, OfAReplacedExecutableHasNoDeletedSuffix)
{
    // The variable is set by the parent run below, so this branch is the child. It returns before
    // the code that starts a copy, or each copy would start another.
    if (const char *self = std::getenv("MORADEL_TEST_REPLACE_SELF")) {
        const std::string path = self;
        support::writeFile(path + ".new", "the new build");
        // Renaming over the path swaps in the new file while the old one goes on running without a
        // name, which is when the kernel adds its suffix. Linux refuses to open a running
        // program's file for writing, so it can't be overwritten in place.
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        LinuxHost real;
        char buffer[MAX_PATH];
        const DWORD length = real.GetModuleFileNameA(0, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length), path);
        return;
    }
    support::TempDir dir;
    const std::string copy = dir.file("moradel");
    // Opening this link follows it to the running program, so the copy holds the whole test
    // binary.
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    // The filter keeps the child to this one test, and its error output is merged so that a
    // failure shows up in the parent's message.
    const std::string command = "MORADEL_TEST_REPLACE_SELF='" + copy + "' '" + copy +
                                "' --gtest_filter=RealModulePath.* 2>&1";
    FILE *child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char chunk[4096];
    // Reads until the child closes its output, so it can't block on a full pipe while the parent
    // waits in pclose.
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, child))
        output.append(chunk, got);
    EXPECT_EQ(::pclose(child), 0) << output;
    // A filter that matches nothing also exits with 0, so the count proves the test ran. A second
    // test in this suite would change the count and break this check.
    EXPECT_THAT(output, HasSubstr("[  PASSED  ] 1 test"));
}

TEST_F(LinuxHostTest, ReportsTheNtFamily)
{
    OSVERSIONINFOA info;
    ASSERT_TRUE(host.GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST_F(LinuxHostTest, TimeCriticalPriorityTriesRealTimeThenTheLowestNiceValue)
{
    // Every change of scheduling ends with the least timer slack: a change of policy puts the
    // kernel's back to its default of 50 µs.
    const struct
    {
        const char *name;
        // fifoError is what the request for real-time scheduling returns, 0 for granted; the other
        // two are the current nice value and the lowest one allowed.
        int fifoError, nice, lowestNice;
        std::vector<std::string> calls;
    } cases[] = {
        {"real-time allowed", 0, 0, 0, {"fifo 1", "slack 1"}},
        {"nice allowed down to -20", EPERM, 0, -20, {"fifo 1", "normal", "nice -20", "slack 1"}},
        {"nice limited by RLIMIT_NICE", EPERM, 5, 2, {"fifo 1", "normal", "nice 2", "slack 1"}},
        // Never raises the nice value.
        {"nothing lower allowed", EPERM, 0, 0, {"fifo 1", "normal", "slack 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh system and host for each case, because a raise already made changes what the
        // next one does.
        FakeLinuxSystem sys;
        sys.fifoError = c.fifoError;
        sys.nice = c.nice;
        sys.lowestNice = c.lowestNice;
        LinuxHost h(sys);
        EXPECT_TRUE(h.SetThreadPriority(h.GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
        // The second raise succeeds without touching the system: the calls expected below are
        // those of one raise.
        EXPECT_TRUE(h.SetThreadPriority(h.GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
        EXPECT_EQ(sys.calls, c.calls);

        sys.calls.clear();
        EXPECT_TRUE(h.SetThreadPriority(h.GetCurrentThread(), THREAD_PRIORITY_NORMAL));
        EXPECT_THAT(sys.calls, ElementsAre("normal", "slack 1"));
    }
    // An unknown thread handle is refused before any scheduling call is made, as the fixture's
    // empty call list shows.
    EXPECT_FALSE(host.SetThreadPriority(0x1234, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(host.GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(system.calls.empty());
}

// Threads that start after the raise (Qt's helpers) get ordinary scheduling and nice value.
TEST(RealThreadPriority, ThreadsStartedLaterStartAsOrdinaryOnes)
{
    LinuxSystem &real = realLinuxSystem();
    int raised = -1;
    int policyLater = -1;
    std::thread([&] {
        raised = real.setFifoPriority(1);
        if (raised == 0)
            std::thread([&] { policyLater = ::sched_getscheduler(0); }).join();
    }).join();
    // Raising needs rights that not every machine gives, so a refusal leaves this check out
    // instead of failing it.
    if (raised == 0) {
        EXPECT_EQ(policyLater, SCHED_OTHER);
    }

    int lowered = -1;
    int niceLater = -1;
    std::thread([&] {
        real.setNormalScheduling();
        lowered = real.setNiceValue(-5);
        if (lowered == 0)
            std::thread([&] { niceLater = real.niceValue(); }).join();
    }).join();
    if (lowered == 0) {
        EXPECT_EQ(niceLater, 0);
    }

    // Skips only if both attempts were refused; if one was allowed, its check has run and counts.
    if (raised != 0 && lowered != 0)
        GTEST_SKIP() << "neither real-time scheduling nor a lower nice value is allowed here";
}

} // namespace
