// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The Windows interfaces that the port access layer is written against, with their argument
// lists, constants and error codes. Hosts implement them: the Linux host for the program, the
// test host for the tests.
namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using HANDLE = std::intptr_t;
using SC_HANDLE = std::intptr_t;
using HMODULE = std::intptr_t;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
// In Windows a failed CreateFileA gives this value, whereas the service functions give 0, so the
// two kinds of handle need different tests.
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
// Counts the terminating null, so the longest path that fits has 259 characters.
inline constexpr DWORD MAX_PATH = 260;

// System error codes.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
// In Windows a deleted service keeps its name until it has stopped and its last handle is closed;
// creating it again before then gives this error.
inline constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
inline constexpr DWORD ERROR_SERVICE_EXISTS = 1073;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// GetVersionExA.
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA
{
    // Tells the callee which layout it was passed, so it has to be set before the call; the
    // initializer gives 5 * 4 + 128 = 148.
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};

// Service control manager.
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
// The right that DeleteService needs on the service handle; SERVICE_ALL_ACCESS includes this bit.
inline constexpr DWORD DELETE = 0x10000;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;
inline constexpr DWORD SERVICE_DEMAND_START = 0x00000003;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 0x00000001;
// A request for ControlService; SERVICE_STOPPED below has the same number but is a state, compared
// with dwCurrentState.
inline constexpr DWORD SERVICE_CONTROL_STOP = 0x00000001;
inline constexpr DWORD SERVICE_STOPPED = 0x00000001;
inline constexpr DWORD SERVICE_RUNNING = 0x00000004;

struct SERVICE_STATUS
{
    DWORD dwServiceType = 0;
    DWORD dwCurrentState = 0;
    DWORD dwControlsAccepted = 0;
    DWORD dwWin32ExitCode = 0;
    DWORD dwServiceSpecificExitCode = 0;
    DWORD dwCheckPoint = 0;
    DWORD dwWaitHint = 0;
};

// Device files.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD FILE_ANY_ACCESS = 0;

// A device I/O control code, composed by the standard rule, without masking the arguments.
constexpr DWORD CTL_CODE(DWORD DeviceType, DWORD Function, DWORD Method, DWORD Access)
{
    // The function number starts at bit 2 and has room up to bit 13; a larger one would run into
    // the access bits. Device type 0x80FF with function 2 and zeros for the rest gives 0x80FF0000
    // | 8 = 0x80FF0008.
    return (DeviceType << 16) | (Access << 14) | (Function << 2) | Method;
}

// Thread priority.
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

class WinApi
{
public:
    virtual ~WinApi() = default;

    virtual BOOL GetVersionExA(OSVERSIONINFOA *lpVersionInformation) = 0;
    // hModule 0 is the program's own executable. Truncates to nSize - 1 characters, then returns
    // nSize and sets ERROR_INSUFFICIENT_BUFFER.
    virtual DWORD GetModuleFileNameA(HMODULE hModule, char *lpFilename, DWORD nSize) = 0;
    // Has to be read straight after the call that failed, before another call can replace the
    // code.
    virtual DWORD GetLastError() = 0;

    virtual SC_HANDLE OpenSCManagerA(const char *lpMachineName, const char *lpDatabaseName,
                                     DWORD dwDesiredAccess) = 0;
    virtual SC_HANDLE CreateServiceA(SC_HANDLE hSCManager, const char *lpServiceName,
                                     const char *lpDisplayName, DWORD dwDesiredAccess,
                                     DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                     const char *lpBinaryPathName, const char *lpLoadOrderGroup,
                                     DWORD *lpdwTagId, const char *lpDependencies,
                                     const char *lpServiceStartName, const char *lpPassword) = 0;
    virtual SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, const char *lpServiceName,
                                   DWORD dwDesiredAccess) = 0;
    virtual BOOL StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs,
                               const char **lpServiceArgVectors) = 0;
    // In Windows a stop request can return while the service is still stopping, so success alone
    // does not mean SERVICE_STOPPED.
    virtual BOOL ControlService(SC_HANDLE hService, DWORD dwControl,
                                SERVICE_STATUS *lpServiceStatus) = 0;
    virtual BOOL DeleteService(SC_HANDLE hService) = 0;
    virtual BOOL CloseServiceHandle(SC_HANDLE hSCObject) = 0;

    virtual HANDLE CreateFileA(const char *lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                               void *lpSecurityAttributes, DWORD dwCreationDisposition,
                               DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) = 0;
    virtual BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, void *lpInBuffer,
                                 DWORD nInBufferSize, void *lpOutBuffer, DWORD nOutBufferSize,
                                 DWORD *lpBytesReturned, void *lpOverlapped) = 0;

    // The processor's port output instruction (OUT) for a byte, a word and a double word.
    virtual void PortOutByte(WORD port, BYTE value) = 0;
    virtual void PortOutWord(WORD port, WORD value) = 0;
    virtual void PortOutDword(WORD port, DWORD value) = 0;
    // The processor's port input instruction (IN) for a byte, a word and a double word. FALSE
    // when the instruction could not run (a host that holds no permission for the port never
    // executes it); value is then left alone.
    virtual BOOL PortInByte(WORD port, BYTE *value) = 0;
    virtual BOOL PortInWord(WORD port, WORD *value) = 0;
    virtual BOOL PortInDword(WORD port, DWORD *value) = 0;

    // In Windows this is a pseudo handle that means whichever thread uses it, and it needs no
    // closing.
    virtual HANDLE GetCurrentThread() = 0;
    virtual BOOL SetThreadPriority(HANDLE hThread, int nPriority) = 0;
};

} // namespace platform
