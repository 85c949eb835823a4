// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/test/TestHost.h"

#include <cstdio>
#include <cstring>

namespace platform::test {

namespace {

// Emulates Windows service, device and port calls in memory, so that a test can script their
// failures and inspect what was asked of them. Calls are logged as text in calls, and device and
// port traffic also goes into requests, reads and writes. Where a call can be scripted, next()
// supplies its error, and result() turns it into the last error and a BOOL. Service handles are
// tracked from opening to closing, so a stale one is refused.
std::string hex(std::uint64_t value)
{
    // The longest result is 18 characters, 0x and 16 digits, plus the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// Quotes keep an empty string, logged as "", apart from a null pointer, logged as null.
std::string text(const char *value)
{
    if (!value)
        return "null";
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string.
    std::string out(1, '"');
    out += value;
    out += '"';
    return out;
}

// Logs only whether a pointer was given, since its address would differ from run to run.
std::string pointer(const void *value)
{
    return value ? "ptr" : "null";
}

std::string join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto &part : parts) {
        if (!out.empty())
            out += ",";
        out += part;
    }
    return out;
}

// Reads the lowest byte first: 78 03 00 00 gives 0x378. The caller must have checked that four
// bytes exist from offset on.
DWORD readDword(const std::vector<BYTE> &bytes, std::size_t offset)
{
    return DWORD(bytes[offset]) | DWORD(bytes[offset + 1]) << 8 | DWORD(bytes[offset + 2]) << 16 |
           DWORD(bytes[offset + 3]) << 24;
}

} // namespace

// Adds behind the errors still queued for the call; next() uses them up in that order, one per
// call.
void TestHost::script(const std::string &call, std::initializer_list<DWORD> errors)
{
    auto &queue = m_queues[call];
    queue.insert(queue.end(), errors.begin(), errors.end());
}

// Stays in force until set again, but applies only once the call's queue is empty.
void TestHost::setDefault(const std::string &call, DWORD error)
{
    m_defaults[call] = error;
}

std::vector<std::string> TestHost::callsNamed(const std::string &prefix) const
{
    std::vector<std::string> out;
    for (const auto &call : calls) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (call.rfind(prefix, 0) == 0)
            out.push_back(call);
    }
    return out;
}

// Clears only what was recorded: queued errors, defaults and open handles stay as they are.
void TestHost::clearRecord()
{
    calls.clear();
    requests.clear();
    writes.clear();
    reads.clear();
    priorities.clear();
    prioritiesAfterWrites.clear();
}

// Queued errors come first, then the default, then success. With 5 queued once and no default, the
// first call gets 5 and the second ERROR_SUCCESS.
DWORD TestHost::next(const std::string &call)
{
    auto &queue = m_queues[call];
    if (!queue.empty()) {
        const DWORD error = queue.front();
        queue.pop_front();
        return error;
    }
    const auto found = m_defaults.find(call);
    return found == m_defaults.end() ? ERROR_SUCCESS : found->second;
}

// Stores the error on success too, so a successful call resets the last error to ERROR_SUCCESS.
BOOL TestHost::result(DWORD error)
{
    m_lastError = error;
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL TestHost::GetVersionExA(OSVERSIONINFOA *info)
{
    calls.push_back("GetVersionExA(" + pointer(info) + ")");
    info->dwPlatformId = platformId;
    return TRUE;
}

DWORD TestHost::GetModuleFileNameA(HMODULE module, char *fileName, DWORD size)
{
    calls.push_back("GetModuleFileNameA(" +
                    join({hex(DWORD(module)), pointer(fileName), hex(size)}) + ")");
    // Returns before size - 1 below could wrap around.
    if (size == 0)
        return 0;
    // Equality is too short as well, because the terminator needs a byte: a path of 10 characters
    // with size 10 is cut to 9 and returns 10, while size 11 holds it whole.
    if (modulePath.size() >= size) {
        std::memcpy(fileName, modulePath.data(), size - 1);
        fileName[size - 1] = '\0';
        m_lastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::memcpy(fileName, modulePath.c_str(), modulePath.size() + 1);
    m_lastError = ERROR_SUCCESS;
    return DWORD(modulePath.size());
}

SC_HANDLE TestHost::OpenSCManagerA(const char *machine, const char *database, DWORD access)
{
    calls.push_back("OpenSCManagerA(" + join({text(machine), text(database), hex(access)}) + ")");
    DWORD error = next("OpenSCManagerA");
    // Refuses any requested right outside managerRights: with rights 0x1, access 0x3 leaves 0x2
    // and is denied. A scripted error takes precedence.
    if (error == ERROR_SUCCESS && (access & ~managerRights) != 0)
        error = ERROR_ACCESS_DENIED;
    if (!result(error))
        return 0;
    // Numbers are not reused, so a closed handle cannot become valid again through a later open.
    const SC_HANDLE handle = m_nextHandle++;
    m_openScHandles.insert(handle);
    return handle;
}

SC_HANDLE TestHost::CreateServiceA(SC_HANDLE manager, const char *name, const char *displayName,
                                   DWORD access, DWORD serviceType, DWORD startType,
                                   DWORD errorControl, const char *binaryPath,
                                   const char *loadOrderGroup, DWORD *tagId,
                                   const char *dependencies, const char *startName,
                                   const char *password)
{
    // The manager is logged as a fixed word, so the expected text does not depend on handle
    // numbers; its validity is tested below.
    calls.push_back("CreateServiceA(" +
                    join({"mgr", text(name), text(displayName), hex(access), hex(serviceType),
                          hex(startType), hex(errorControl), text(binaryPath), text(loadOrderGroup),
                          pointer(tagId), text(dependencies), text(startName), text(password)}) +
                    ")");
    // A bad handle fails before next() is called, so it does not use up a scripted error.
    DWORD error = m_openScHandles.count(manager) ? next("CreateServiceA") : ERROR_INVALID_HANDLE;
    if (error == ERROR_SUCCESS && (access & ~serviceRights) != 0)
        error = ERROR_ACCESS_DENIED;
    if (!result(error))
        return 0;
    const SC_HANDLE handle = m_nextHandle++;
    m_openScHandles.insert(handle);
    return handle;
}

SC_HANDLE TestHost::OpenServiceA(SC_HANDLE manager, const char *name, DWORD access)
{
    calls.push_back("OpenServiceA(" + join({"mgr", text(name), hex(access)}) + ")");
    // The name is only logged: any service opens unless an error is scripted or the rights are
    // refused.
    DWORD error = m_openScHandles.count(manager) ? next("OpenServiceA") : ERROR_INVALID_HANDLE;
    if (error == ERROR_SUCCESS && (access & ~serviceRights) != 0)
        error = ERROR_ACCESS_DENIED;
    if (!result(error))
        return 0;
    const SC_HANDLE handle = m_nextHandle++;
    m_openScHandles.insert(handle);
    return handle;
}

BOOL TestHost::StartServiceA(SC_HANDLE service, DWORD argc, const char **argv)
{
    calls.push_back("StartServiceA(" + join({"svc", hex(argc), pointer(argv)}) + ")");
    return result(m_openScHandles.count(service) ? next("StartServiceA") : ERROR_INVALID_HANDLE);
}

BOOL TestHost::ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status)
{
    calls.push_back("ControlService(" + join({"svc", hex(control), pointer(status)}) + ")");
    // status is logged but never filled in, so the caller's structure keeps its contents.
    return result(m_openScHandles.count(service) ? next("ControlService") : ERROR_INVALID_HANDLE);
}

BOOL TestHost::DeleteService(SC_HANDLE service)
{
    calls.push_back("DeleteService(svc)");
    return result(m_openScHandles.count(service) ? next("DeleteService") : ERROR_INVALID_HANDLE);
}

BOOL TestHost::CloseServiceHandle(SC_HANDLE handle)
{
    // erase() tells whether the handle was open, so closing it a second time is logged as bad.
    const bool open = m_openScHandles.erase(handle) != 0;
    calls.push_back(std::string("CloseServiceHandle(") + (open ? "open" : "bad") + ")");
    // Closing succeeds and leaves the last error alone, so a caller that reads it late still
    // sees the code of the call that failed; a bad handle reports 6.
    if (!open) {
        m_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    return TRUE;
}

HANDLE TestHost::CreateFileA(const char *fileName, DWORD access, DWORD shareMode, void *security,
                             DWORD disposition, DWORD flags, HANDLE templateFile)
{
    calls.push_back("CreateFileA(" +
                    join({text(fileName), hex(access), hex(shareMode), pointer(security),
                          hex(disposition), hex(flags), hex(DWORD(templateFile))}) +
                    ")");
    // Each successful open returns the same fixed value, and device handles are not tracked as
    // service handles are.
    return result(next("CreateFileA")) ? DeviceHandleValue : INVALID_HANDLE_VALUE;
}

BOOL TestHost::DeviceIoControl(HANDLE device, DWORD code, void *in, DWORD inSize, void *out,
                               DWORD outSize, DWORD *returned, void *overlapped)
{
    calls.push_back("DeviceIoControl(" +
                    join({hex(std::uint64_t(device)), hex(code), pointer(in), hex(inSize),
                          pointer(out), hex(outSize), pointer(returned), pointer(overlapped)}) +
                    ")");
    // Recorded before the outcome is known, so requests also holds those that fail.
    DeviceRequest request;
    request.device = device;
    request.code = code;
    if (in)
        request.input.assign(static_cast<BYTE *>(in), static_cast<BYTE *>(in) + inSize);
    request.outSize = outSize;
    request.time = now();
    requests.push_back(request);
    // Zeroed up front, so a failed request reports no bytes; only a successful read sets it to 8.
    if (returned)
        *returned = 0;
    const DWORD error =
        device == DeviceHandleValue ? next("DeviceIoControl") : ERROR_INVALID_HANDLE;
    // The input is three DWORDs: port, width and value. A shorter one stays in requests but adds
    // no entry to writes. The final false sets device writes apart from those of the PortOut
    // functions, which store true.
    if (error == ERROR_SUCCESS && code == 0x80FF0008 && request.input.size() >= 12) {
        writes.push_back({readDword(request.input, 0), readDword(request.input, 4),
                          readDword(request.input, 8), request.time, false});
    }
    if (error == ERROR_SUCCESS && code == 0x80FF0014) {
        // This check comes after next(), so a malformed read uses up a scripted result, and it
        // leaves no entry in reads.
        if (request.input.size() < 8 || out == nullptr || outSize < 8)
            return result(ERROR_INVALID_PARAMETER);
        const DWORD port = readDword(request.input, 0);
        const DWORD width = readDword(request.input, 4);
        reads.push_back({port, width, request.time, false});
        // The reply is the value followed by wiredInputs, each stored lowest byte first: byte 5
        // takes bits 8 to 15 of wiredInputs.
        const DWORD reply[2] = {valueAt(port, width), wiredInputs};
        auto *bytes = static_cast<BYTE *>(out);
        for (std::size_t i = 0; i < 8; ++i)
            bytes[i] = BYTE((reply[i / 4] >> (8 * (i % 4))) & 0xFF);
        if (returned)
            *returned = 8;
    }
    return result(error);
}

// The portValue callback decides when it is set. Otherwise every bit reads high, with width as an
// exponent: 0 is one byte, 1 two and 2 four.
DWORD TestHost::valueAt(DWORD port, DWORD width) const
{
    if (portValue)
        return portValue(port, width);
    return width == 0 ? 0xFF : width == 1 ? 0xFFFF : 0xFFFFFFFF;
}

BOOL TestHost::portIn(const char *name, WORD port, DWORD width, DWORD &value)
{
    calls.push_back(std::string(name) + "(" + hex(port) + ")");
    // On failure value is left alone, no read is recorded and the last error does not change, as
    // result() is not involved.
    if (next(name) != ERROR_SUCCESS)
        return FALSE;
    reads.push_back({port, width, now(), true});
    value = valueAt(port, width);
    return TRUE;
}

BOOL TestHost::PortInByte(WORD port, BYTE *value)
{
    DWORD read = 0;
    if (!portIn("PortInByte", port, 0, read))
        return FALSE;
    *value = BYTE(read & 0xFF);
    return TRUE;
}

BOOL TestHost::PortInWord(WORD port, WORD *value)
{
    DWORD read = 0;
    if (!portIn("PortInWord", port, 1, read))
        return FALSE;
    *value = WORD(read & 0xFFFF);
    return TRUE;
}

BOOL TestHost::PortInDword(WORD port, DWORD *value)
{
    return portIn("PortInDword", port, 2, *value);
}

void TestHost::PortOutByte(WORD port, BYTE value)
{
    calls.push_back("PortOutByte(" + join({hex(port), hex(value)}) + ")");
    // Stored with the width code 0 for a byte; the word and double word versions store 1 and 2.
    // None of the three asks next(), so they cannot be scripted to fail.
    writes.push_back({port, 0, value, now(), true});
}

void TestHost::PortOutWord(WORD port, WORD value)
{
    calls.push_back("PortOutWord(" + join({hex(port), hex(value)}) + ")");
    writes.push_back({port, 1, value, now(), true});
}

void TestHost::PortOutDword(WORD port, DWORD value)
{
    calls.push_back("PortOutDword(" + join({hex(port), hex(value)}) + ")");
    writes.push_back({port, 2, value, now(), true});
}

BOOL TestHost::SetThreadPriority(HANDLE thread, int priority)
{
    calls.push_back("SetThreadPriority(" +
                    join({hex(std::uint64_t(thread)), std::to_string(priority)}) + ")");
    priorities.push_back(priority);
    // Pairs by index with priorities and ties each change to the port traffic: an entry of 3 means
    // that the priority was set after three recorded writes.
    prioritiesAfterWrites.push_back(writes.size());
    return TRUE;
}

} // namespace platform::test
