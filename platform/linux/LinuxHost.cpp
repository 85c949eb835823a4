// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxHost.h"

#include "platform/FileLocations.h"
#include "platform/linux/DriverDevice.h"
#include "platform/linux/ServiceTable.h"
#include "platform/linux/ThreadPriority.h"
#include "platform/linux/driver/PortDriver.h"

#include <cstring>
#include <string_view>

namespace platform {

namespace {

// Carries the Windows service, device, port and thread calls of WinApi over to Linux helpers that
// share one Impl. Service calls go to the ServiceTable, whose start yields a running PortDriver,
// and device and port calls go to the DriverDevice built on that same table. The state queries ask
// the table for the running driver at each call, so they give an empty answer while none runs.
// Calls that report an error code leave it in one shared field, which GetLastError reads.
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
// The value Windows itself gives for the current thread. SetThreadPriority takes no other handle,
// so a thread can change only its own priority.
constexpr HANDLE CurrentThreadPseudoHandle = -2;
// Linux appends this to the target of /proc/self/exe once the file has been unlinked. A file may
// also really be named so, hence the second check where the suffix is cut off.
constexpr std::string_view DeletedSuffix = " (deleted)";

} // namespace

// Members are built in the order of their declaration: device is constructed from services, so
// services must stay above it.
struct LinuxHost::Impl
{
    explicit Impl(LinuxSystem &sys)
        : system(sys)
        , services(sys)
        , device(services)
        , priority(sys)
    {}

    LinuxSystem &system;
    ServiceTable services;
    DriverDevice device;
    ThreadPriority priority;
    // One value for the whole host, not one per thread as on Windows. The port instructions
    // (PortOut, PortIn) leave it alone.
    DWORD lastError = ERROR_SUCCESS;
    // The wish to keep writes, remembered here because a driver started later has to be told of it
    // in StartServiceA.
    bool keepHistory = false;

    // Stores success as well, so a call that ends here also wipes out the error of an earlier one.
    BOOL result(DWORD error)
    {
        lastError = error;
        return error == ERROR_SUCCESS ? TRUE : FALSE;
    }
};

// The delegated constructor runs first, so d already exists when the body hands over the locator.
// A host built on another LinuxSystem gets no locator here.
LinuxHost::LinuxHost()
    : LinuxHost(realLinuxSystem())
{
    // An installed program's driver file is the user's own or the installation's.
    d->services.setDriverFileLocator(
        [](const std::string &path) { return DriverFileLocation(path); });
}

LinuxHost::LinuxHost(LinuxSystem &system)
    : d(std::make_unique<Impl>(system))
{}

// Defaulted here and not in the header, where Impl is still incomplete and unique_ptr could not
// delete it.
LinuxHost::~LinuxHost() = default;

// A failure recorded by the service table wins over the words of a running driver.
Text LinuxHost::driverFailure() const
{
    if (!d->services.failure().empty())
        return d->services.failure();
    // A running driver's answer is returned even when it is empty, so the general advice below
    // appears only when no driver runs and the table has no failure to tell.
    if (const backends::PortDriver *driver = d->services.runningDriver())
        return driver->failure();
    return MORADEL_TEXT("CoreTexts", "Il driver non è stato avviato: tavrenio.sys deve stare "
                                     "accanto al programma, in una cartella il cui percorso non "
                                     "superi 241 caratteri.");
}

Text LinuxHost::driverDescription() const
{
    const backends::PortDriver *driver = d->services.runningDriver();
    return driver ? driver->description() : Text();
}

void LinuxHost::setPortObserver(backends::PortObserver observer)
{
    d->services.setPortObserver(observer);
}

// The wish goes three ways: into the flag for later starts, to the service table, and at once to a
// driver that is already running.
void LinuxHost::keepWriteHistory(bool on)
{
    d->keepHistory = on;
    d->services.keepWriteHistory(on);
    if (backends::PortDriver *driver = d->services.runningDriver())
        driver->keepHistory(on);
}

void LinuxHost::setProgramFiles(const std::string &settingsFile,
                                const std::string &workingSequenceFile)
{
    d->services.setProgramFiles(
        {{settingsFile, MORADEL_TEXT("CoreTexts", "il file delle impostazioni")},
         {workingSequenceFile, MORADEL_TEXT("CoreTexts", "il file di lavoro della sequenza")}});
}

void LinuxHost::setLineNames(const backends::VcdLineNames &names)
{
    d->services.setLineNames(names);
}

std::optional<LinuxHost::VirtualPortState> LinuxHost::virtualPortState() const
{
    const backends::PortDriver *driver = d->services.runningDriver();
    const backends::VirtualPort *port = driver ? driver->virtualPort() : nullptr;
    if (!port)
        return std::nullopt;
    // The registers are a copy of this moment, while the history is only a pointer to what the
    // port holds.
    return VirtualPortState{port->base(), port->registers(), port->history(),
                            port->elapsedMicroseconds()};
}

bool LinuxHost::pressVirtualEmergency(bool pressed)
{
    backends::PortDriver *driver = d->services.runningDriver();
    backends::VirtualPort *port = driver ? driver->virtualPort() : nullptr;
    // Covers both cases, no driver at all and a driver on another back end.
    if (!port)
        return false;
    port->setEmergency(pressed);
    return true;
}

std::optional<LinuxHost::PortState> LinuxHost::portState() const
{
    const backends::PortDriver *driver = d->services.runningDriver();
    if (!driver)
        return std::nullopt;
    PortState state;
    // Either branch fills only the base part of the state. Off the virtual port, a data byte of
    // 0x55 gives registers 0x55 followed by seven zeros.
    if (const auto port = virtualPortState())
        static_cast<VirtualPortState &>(state) = *port;
    else
        static_cast<VirtualPortState &>(state) = {
            driver->dataPort(), {driver->data()}, driver->history(), driver->elapsedMicroseconds()};
    state.kind = driver->kind();
    state.rig = driver->rig();
    return state;
}

bool LinuxHost::directAccessGranted() const
{
    return d->device.directAccessGranted();
}

BOOL LinuxHost::GetVersionExA(OSVERSIONINFOA *info)
{
    if (info == nullptr)
        return d->result(ERROR_INVALID_PARAMETER);
    // The caller must fill in the size before the call, as on Windows; any other value is refused
    // and the structure stays untouched.
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return d->result(ERROR_INSUFFICIENT_BUFFER);
    *info = OSVERSIONINFOA{};
    info->dwMajorVersion = 10;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

// Returns the length without the final zero, the full buffer size when the path was cut, or 0 on
// failure.
DWORD LinuxHost::GetModuleFileNameA(HMODULE module, char *fileName, DWORD size)
{
    // Only 0, the program itself, has a path here.
    if (module != 0) {
        d->lastError = ERROR_MOD_NOT_FOUND;
        return 0;
    }
    // A size of at least 1 is needed further down, where size - 1 would otherwise wrap around.
    if (fileName == nullptr || size == 0) {
        d->lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::string path;
    if (const int failure = d->system.executablePath(path); failure != 0) {
        d->lastError = backends::systemCode(failure);
        return 0;
    }
    // After a rebuild the program runs from a file that is gone; its name is still the one that
    // the settings file follows.
    if (path.ends_with(DeletedSuffix) && d->system.executableRemoved())
        path.resize(path.size() - DeletedSuffix.size());
    // The final zero needs room too. A path of 10 characters in a buffer of 10 is cut to 9 plus
    // the zero and returns 10; in a buffer of 11 it fits and also returns 10, so a caller compares
    // the result with its buffer size.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        d->lastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    d->lastError = ERROR_SUCCESS;
    return DWORD(path.size());
}

DWORD LinuxHost::GetLastError()
{
    return d->lastError;
}

SC_HANDLE LinuxHost::OpenSCManagerA(const char *machine, const char *database, DWORD access)
{
    SC_HANDLE handle = 0;
    d->lastError = d->services.openManager(machine, database, access, handle);
    return handle;
}

// The load order group, dependencies, account and password are accepted but not used.
SC_HANDLE LinuxHost::CreateServiceA(SC_HANDLE manager, const char *name, const char *displayName,
                                    DWORD access, DWORD serviceType, DWORD startType,
                                    DWORD errorControl, const char *binaryPath,
                                    const char * /*loadOrderGroup*/, DWORD *tagId,
                                    const char * /*dependencies*/, const char * /*startName*/,
                                    const char * /*password*/)
{
    SC_HANDLE handle = 0;
    d->lastError = d->services.create(manager, name, displayName, access, serviceType, startType,
                                      errorControl, binaryPath, tagId, handle);
    return handle;
}

SC_HANDLE LinuxHost::OpenServiceA(SC_HANDLE manager, const char *name, DWORD access)
{
    SC_HANDLE handle = 0;
    d->lastError = d->services.open(manager, name, access, handle);
    return handle;
}

BOOL LinuxHost::StartServiceA(SC_HANDLE service, DWORD /*argc*/, const char ** /*argv*/)
{
    // The start comes first, since the driver to be told exists only afterwards. After a failed
    // start no driver is told anything.
    const DWORD error = d->services.start(service);
    // The service table carries the virtual port's history across a restart, this the others'.
    if (backends::PortDriver *driver = d->services.runningDriver();
        error == ERROR_SUCCESS && driver && d->keepHistory)
        driver->keepHistory(true);
    return d->result(error);
}

BOOL LinuxHost::ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status)
{
    return d->result(d->services.control(service, control, status));
}

BOOL LinuxHost::DeleteService(SC_HANDLE service)
{
    return d->result(d->services.markForDelete(service));
}

BOOL LinuxHost::CloseServiceHandle(SC_HANDLE handle)
{
    return d->result(d->services.close(handle));
}

HANDLE LinuxHost::CreateFileA(const char *fileName, DWORD /*access*/, DWORD /*shareMode*/,
                              void * /*security*/, DWORD /*disposition*/, DWORD /*flags*/,
                              HANDLE /*templateFile*/)
{
    // Windows' sign of a failed open, returned unless the device puts a handle in its place.
    HANDLE handle = INVALID_HANDLE_VALUE;
    d->lastError = d->device.open(fileName, handle);
    return handle;
}

BOOL LinuxHost::DeviceIoControl(HANDLE device, DWORD code, void *in, DWORD inSize, void *out,
                                DWORD outSize, DWORD *returned, void * /*overlapped*/)
{
    DWORD put = 0;
    const DWORD error = d->device.request(device, code, in, inSize, out, outSize, put);
    // Written on failure too, with 0 unless the request set a count.
    if (returned)
        *returned = put;
    return d->result(error);
}

// The second argument of portOut and portIn carries the width: 0 for a byte, 1 for a word, 2 for a
// double word.
void LinuxHost::PortOutByte(WORD port, BYTE value)
{
    d->device.portOut(port, 0, value);
}

void LinuxHost::PortOutWord(WORD port, WORD value)
{
    d->device.portOut(port, 1, value);
}

void LinuxHost::PortOutDword(WORD port, DWORD value)
{
    d->device.portOut(port, 2, value);
}

BOOL LinuxHost::PortInByte(WORD port, BYTE *value)
{
    DWORD read = 0;
    // A null pointer ends the call before the port is read, and a failed read leaves the caller's
    // value as it was.
    if (!value || !d->device.portIn(port, 0, read))
        return FALSE;
    *value = BYTE(read);
    return TRUE;
}

BOOL LinuxHost::PortInWord(WORD port, WORD *value)
{
    DWORD read = 0;
    if (!value || !d->device.portIn(port, 1, read))
        return FALSE;
    *value = WORD(read);
    return TRUE;
}

BOOL LinuxHost::PortInDword(WORD port, DWORD *value)
{
    // The caller's variable already has the full width, so the device reads straight into it.
    return value && d->device.portIn(port, 2, *value) ? TRUE : FALSE;
}

HANDLE LinuxHost::GetCurrentThread()
{
    return CurrentThreadPseudoHandle;
}

BOOL LinuxHost::SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != CurrentThreadPseudoHandle)
        return d->result(ERROR_INVALID_HANDLE);
    const DWORD error = d->priority.set(priority);
    if (error != ERROR_SUCCESS)
        return d->result(error);
    // Success leaves the last error as it was, unlike the calls that end in result().
    return TRUE;
}

} // namespace platform
