// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::test {

// One device request as the driver would receive it.
struct DeviceRequest
{
    HANDLE device = 0;
    DWORD code = 0;
    std::vector<BYTE> input;
    DWORD outSize = 0;
    std::uint64_t time = 0;
};

// One port write as it reached the port: from a function-2 request or an OUT instruction.
struct PortWrite
{
    DWORD port = 0;
    DWORD width = 0;
    DWORD value = 0;
    std::uint64_t time = 0;
    bool direct = false;

    friend bool operator==(const PortWrite &a, const PortWrite &b)
    {
        return a.port == b.port && a.width == b.width && a.value == b.value && a.direct == b.direct;
    }
};

// One port read as it reached the port: from a function-5 request or an IN instruction.
struct PortRead
{
    DWORD port = 0;
    DWORD width = 0;
    std::uint64_t time = 0;
    bool direct = false;

    friend bool operator==(const PortRead &a, const PortRead &b)
    {
        return a.port == b.port && a.width == b.width && a.direct == b.direct;
    }
};

// A host that does what the test tells it and records every call with its arguments, in order.
// Results are scripted per call name: a queue of error codes (0 succeeds) taken one per call,
// then the default. Access rights are checked against what the test allows.
class TestHost : public WinApi
{
public:
    // --- script ---
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    std::string modulePath = "/opt/moradel/moradel";
    DWORD managerRights = SC_MANAGER_ALL_ACCESS; // a wider request fails with 5
    DWORD serviceRights = SERVICE_ALL_ACCESS;
    // Stamps every recorded request and port write; unset, the time is 0.
    std::function<std::uint64_t()> clock;
    // What a read request or an IN instruction finds at a port; unset, 0xFF in every byte, as on
    // a bus that nothing drives.
    std::function<DWORD(DWORD port, DWORD width)> portValue;
    // The wired inputs that a read request's reply names.
    DWORD wiredInputs = 0;

    // Queues the error codes that the next calls of `call` return ("CreateFileA", ...).
    void script(const std::string &call, std::initializer_list<DWORD> errors);
    // The code every call of `call` returns once its queue is empty (0 unless set).
    void setDefault(const std::string &call, DWORD error);

    // --- record ---
    // Every call, formatted as Name(arg,arg,...): numbers in hex with 0x, texts quoted, null.
    std::vector<std::string> calls;
    std::vector<DeviceRequest> requests;
    std::vector<PortWrite> writes; // what reached the port, in order
    std::vector<PortRead> reads;   // the reads that reached the port, in order
    std::vector<int> priorities;   // every SetThreadPriority value
    // For each SetThreadPriority call, how many port writes had come before it.
    std::vector<std::size_t> prioritiesAfterWrites;

    // Service handles that are open now.
    std::size_t openServiceHandles() const { return m_openScHandles.size(); }
    // Calls whose name starts with prefix.
    std::vector<std::string> callsNamed(const std::string &prefix) const;
    void clearRecord();

    // --- WinApi ---
    BOOL GetVersionExA(OSVERSIONINFOA *info) override;
    DWORD GetModuleFileNameA(HMODULE module, char *fileName, DWORD size) override;
    DWORD GetLastError() override { return m_lastError; }
    SC_HANDLE OpenSCManagerA(const char *machine, const char *database, DWORD access) override;
    SC_HANDLE CreateServiceA(SC_HANDLE manager, const char *name, const char *displayName,
                             DWORD access, DWORD serviceType, DWORD startType, DWORD errorControl,
                             const char *binaryPath, const char *loadOrderGroup, DWORD *tagId,
                             const char *dependencies, const char *startName,
                             const char *password) override;
    SC_HANDLE OpenServiceA(SC_HANDLE manager, const char *name, DWORD access) override;
    BOOL StartServiceA(SC_HANDLE service, DWORD argc, const char **argv) override;
    BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status) override;
    BOOL DeleteService(SC_HANDLE service) override;
    BOOL CloseServiceHandle(SC_HANDLE handle) override;
    HANDLE CreateFileA(const char *fileName, DWORD access, DWORD shareMode, void *security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD code, void *in, DWORD inSize, void *out,
                         DWORD outSize, DWORD *returned, void *overlapped) override;
    void PortOutByte(WORD port, BYTE value) override;
    void PortOutWord(WORD port, WORD value) override;
    void PortOutDword(WORD port, DWORD value) override;
    // Each can be made to fail with script("PortInByte", {code}) and so on.
    BOOL PortInByte(WORD port, BYTE *value) override;
    BOOL PortInWord(WORD port, WORD *value) override;
    BOOL PortInDword(WORD port, DWORD *value) override;
    HANDLE GetCurrentThread() override { return -2; }
    BOOL SetThreadPriority(HANDLE thread, int priority) override;

    static constexpr HANDLE DeviceHandleValue = 0x7000;

private:
    DWORD next(const std::string &call);
    BOOL result(DWORD error);
    std::uint64_t now() const { return clock ? clock() : 0; }
    DWORD valueAt(DWORD port, DWORD width) const;
    BOOL portIn(const char *name, WORD port, DWORD width, DWORD &value);

    DWORD m_lastError = 0;
    std::map<std::string, std::deque<DWORD>> m_queues;
    std::map<std::string, DWORD> m_defaults;
    std::set<SC_HANDLE> m_openScHandles;
    SC_HANDLE m_nextHandle = 0x100;
};

} // namespace platform::test
