// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/ddkint.h"
#include "platform/test/TestHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;
using platform::test::TestHost;

// Checks how driver control codes are composed and how the install, start, stop and remove
// operations talk to the service manager. Each operation is wrapped in a function that takes the
// host, so the same four can be run by three table-driven tests. The first compares the recorded
// calls of a successful run, the second fails one call at a time, and the third limits the rights
// on the manager. Whatever the outcome, a run must leave no service handle open.
TEST(CtlCode, ComposesFieldsInTheirPlaces)
{
    // Being static assertions, these also require CTL_CODE to be usable at compile time. The
    // device type fills the high 16 bits and the function starts at bit 2, so function 2 adds 8,
    // function 3 adds 0xC and function 4 adds 0x10.
    static_assert(ddkint::CTL_CODE(0x80FF, 2, 0, 0) == 0x80FF0008);
    static_assert(ddkint::CTL_CODE(0x80FF, 3, 0, 0) == 0x80FF000C);
    static_assert(ddkint::CTL_CODE(0x80FF, 4, 0, 0) == 0x80FF0010);
    // Every argument in its own place, in the order DeviceType, Function, Method, Access.
    EXPECT_EQ(ddkint::CTL_CODE(0x22, 0x800, 2, 3), 0x0022E002u);
}

// One service operation with a label for failure traces. The result of run is an error code, with
// zero for success.
struct Operation
{
    const char *name;
    std::function<DWORD(WinApi &)> run;
};

const Operation Install{"install", [](WinApi &api) {
                            return ddkint::InstallDriverService(api, "/opt/moradel/tavrenio.sys",
                                                                "tavrenio");
                        }};
const Operation Start{"start",
                      [](WinApi &api) { return ddkint::StartDriverService(api, "tavrenio"); }};
const Operation Stop{"stop",
                     [](WinApi &api) { return ddkint::StopDriverService(api, "tavrenio"); }};
const Operation Remove{"remove",
                       [](WinApi &api) { return ddkint::RemoveDriverService(api, "tavrenio"); }};

TEST(DriverService, EachOperationMakesExactlyItsCalls)
{
    // The whole call list is expected, in order. Start and stop open the manager with 0x1 and the
    // service with just the right they use, while install and remove ask for wider access on both.
    // The two closes at the end are for the service and the manager.
    const struct
    {
        Operation operation;
        std::vector<std::string> calls;
    } cases[] = {
        {Install,
         {"OpenSCManagerA(null,null,0xF003F)",
          "CreateServiceA(mgr,\"tavrenio\",\"tavrenio\",0xF01FF,0x1,0x3,0x1,"
          "\"/opt/moradel/tavrenio.sys\",null,null,null,null,null)",
          "CloseServiceHandle(open)", "CloseServiceHandle(open)"}},
        {Start,
         {"OpenSCManagerA(null,null,0x1)", "OpenServiceA(mgr,\"tavrenio\",0x10)",
          "StartServiceA(svc,0x0,null)", "CloseServiceHandle(open)", "CloseServiceHandle(open)"}},
        {Stop,
         {"OpenSCManagerA(null,null,0x1)", "OpenServiceA(mgr,\"tavrenio\",0x20)",
          "ControlService(svc,0x1,ptr)", "CloseServiceHandle(open)", "CloseServiceHandle(open)"}},
        {Remove,
         {"OpenSCManagerA(null,null,0xF003F)", "OpenServiceA(mgr,\"tavrenio\",0xF01FF)",
          "DeleteService(svc)", "CloseServiceHandle(open)", "CloseServiceHandle(open)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation.name);
        // A new host for each case keeps the recorded calls of one operation out of the next
        // comparison.
        TestHost host;
        EXPECT_EQ(c.operation.run(host), 0u);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.openServiceHandles(), 0u);
    }
}

// Closing a handle overwrites the last error, as a real close may: an operation that read the
// code after closing would report the wrong one.
class ClobberingHost : public TestHost
{
public:
    // Differs from the codes in the failure table, so a result read too late cannot match by
    // chance.
    static constexpr DWORD Clobbered = 9999;
    DWORD GetLastError() override { return m_clobbered ? Clobbered : TestHost::GetLastError(); }
    BOOL CloseServiceHandle(SC_HANDLE handle) override
    {
        // From here until the next service call, GetLastError gives the clobbered value.
        m_clobbered = true;
        return TestHost::CloseServiceHandle(handle);
    }
    SC_HANDLE OpenSCManagerA(const char *m, const char *d, DWORD a) override
    {
        return fresh(TestHost::OpenSCManagerA(m, d, a));
    }
    SC_HANDLE CreateServiceA(SC_HANDLE m, const char *n, const char *dn, DWORD a, DWORD t, DWORD s,
                             DWORD e, const char *p, const char *g, DWORD *tag, const char *dep,
                             const char *sn, const char *pw) override
    {
        // A new service call sets its own last error, so the effect of an earlier close ends here.
        m_clobbered = false;
        return TestHost::CreateServiceA(m, n, dn, a, t, s, e, p, g, tag, dep, sn, pw);
    }
    SC_HANDLE OpenServiceA(SC_HANDLE m, const char *n, DWORD a) override
    {
        return fresh(TestHost::OpenServiceA(m, n, a));
    }
    BOOL StartServiceA(SC_HANDLE s, DWORD c, const char **v) override
    {
        m_clobbered = false;
        return TestHost::StartServiceA(s, c, v);
    }
    BOOL ControlService(SC_HANDLE s, DWORD c, SERVICE_STATUS *st) override
    {
        m_clobbered = false;
        return TestHost::ControlService(s, c, st);
    }
    BOOL DeleteService(SC_HANDLE s) override
    {
        m_clobbered = false;
        return TestHost::DeleteService(s);
    }

private:
    // Ends the clobbering after an open and passes the handle on unchanged, also when the open
    // failed, so that the code of that failure can be read.
    SC_HANDLE fresh(SC_HANDLE handle)
    {
        m_clobbered = false;
        return handle;
    }
    bool m_clobbered = false;
};

TEST(DriverService, FailureReturnsTheFailingCallsCodeAndClosesWhatWasOpened)
{
    // The closes column follows from how far the operation got: 0 when the manager did not open, 1
    // when only the manager was open, and 2 when the service was open as well and the action on it
    // failed.
    const struct
    {
        Operation operation;
        const char *failingCall;
        DWORD code;
        std::size_t closes;
    } cases[] = {
        {Install, "OpenSCManagerA", ERROR_ACCESS_DENIED, 0},
        {Install, "CreateServiceA", ERROR_SERVICE_EXISTS, 1},
        {Start, "OpenSCManagerA", ERROR_ACCESS_DENIED, 0},
        {Start, "OpenServiceA", ERROR_SERVICE_DOES_NOT_EXIST, 1},
        {Start, "StartServiceA", ERROR_FILE_NOT_FOUND, 2},
        {Start, "StartServiceA", ERROR_SERVICE_ALREADY_RUNNING, 2},
        {Stop, "OpenServiceA", ERROR_SERVICE_DOES_NOT_EXIST, 1},
        {Stop, "ControlService", ERROR_SERVICE_NOT_ACTIVE, 2},
        {Remove, "OpenServiceA", ERROR_SERVICE_MARKED_FOR_DELETE, 1},
        {Remove, "DeleteService", ERROR_SERVICE_MARKED_FOR_DELETE, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.operation.name) + " / " + c.failingCall);
        ClobberingHost host;
        // The scripted code makes the named call fail; the calls before it succeed as usual.
        host.script(c.failingCall, {c.code});
        // The code must be saved before the handles are closed. If DeleteService fails and the
        // code is read after the two closes, the result is 9999 instead of
        // ERROR_SERVICE_MARKED_FOR_DELETE.
        EXPECT_EQ(c.operation.run(host), c.code);
        EXPECT_EQ(host.callsNamed("CloseServiceHandle").size(), c.closes);
        EXPECT_EQ(host.openServiceHandles(), 0u);
    }
}

TEST(DriverService, InstallAndRemoveNeedFullManagerAccessStartAndStopOnlyConnect)
{
    const struct
    {
        Operation operation;
        DWORD result;
        bool reachesService;
    } cases[] = {
        {Install, ERROR_ACCESS_DENIED, false},
        {Start, ERROR_SUCCESS, true},
        {Stop, ERROR_SUCCESS, true},
        {Remove, ERROR_ACCESS_DENIED, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation.name);
        TestHost host;
        // With connect rights alone, opening the manager for full access is denied, which ends
        // install and remove at their first call.
        host.managerRights = SC_MANAGER_CONNECT;
        EXPECT_EQ(c.operation.run(host), c.result);
        // Install reaches the service through CreateServiceA and the other operations through
        // OpenServiceA, so either call counts.
        const bool reached =
            !host.callsNamed("OpenServiceA").empty() || !host.callsNamed("CreateServiceA").empty();
        EXPECT_EQ(reached, c.reachesService);
        EXPECT_EQ(host.openServiceHandles(), 0u);
    }
}

} // namespace
