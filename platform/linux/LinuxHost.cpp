#include "platform/linux/LinuxHost.h"

#include "port/backends/PortDriver.h"
#include "port/ddkint.h"
#include "port/tavrenio.h"

#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_DUPLICATE_SERVICE_NAME = 1078;

constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;
constexpr HANDLE CurrentThreadPseudoHandle = -2;
constexpr std::size_t MaxServiceName = 256;

constexpr DWORD WriteCode = ddkint::CTL_CODE(tavrenio::DeviceType, tavrenio::FunctionWrite,
                                             METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD DirectOnCode = ddkint::CTL_CODE(tavrenio::DeviceType, tavrenio::FunctionDirectOn,
                                                METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD DirectOffCode = ddkint::CTL_CODE(tavrenio::DeviceType, tavrenio::FunctionDirectOff,
                                                 METHOD_BUFFERED, FILE_ANY_ACCESS);

// Service names and device names compare without regard to case.
std::string folded(const char *text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

DWORD readDword(const BYTE *bytes)
{
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

struct Service
{
    std::string key; // folded name
    std::string name;
    std::string displayName;
    std::string imagePath;
    bool markedForDelete = false;
    int openHandles = 0;
    std::unique_ptr<backends::PortDriver> driver; // set while running
};

struct ScObject
{
    Service *service = nullptr; // null for a manager handle
    DWORD access = 0;
};

struct DeviceOpen
{
    HANDLE handle = 0;
    std::uint64_t instance = 0; // of the driver it was opened on
};

} // namespace

struct LinuxHost::Impl
{
    explicit Impl(LinuxSystem &sys)
        : system(sys)
    {}

    LinuxSystem &system;
    DWORD lastError = ERROR_SUCCESS;
    std::intptr_t nextHandle = 0x100;
    std::map<std::string, std::unique_ptr<Service>> services;
    std::map<SC_HANDLE, ScObject> scHandles;
    std::vector<DeviceOpen> devices;
    // The running service whose driver exposes the device, and which load of it that is.
    Service *deviceOwner = nullptr;
    std::uint64_t instance = 0;
    bool directGranted = false;
    bool priorityRaised = false;
    std::string failure;
    backends::PortObserver observer;

    BOOL fail(DWORD error)
    {
        lastError = error;
        return FALSE;
    }

    SC_HANDLE failHandle(DWORD error)
    {
        lastError = error;
        return 0;
    }

    std::intptr_t newHandle()
    {
        const std::intptr_t handle = nextHandle;
        nextHandle += 4;
        return handle;
    }

    SC_HANDLE openScHandle(Service *service, DWORD access)
    {
        const SC_HANDLE handle = newHandle();
        scHandles[handle] = {service, access};
        if (service)
            ++service->openHandles;
        return handle;
    }

    // The object behind a handle of the wanted kind, or null with 6 set.
    ScObject *scObject(SC_HANDLE handle, bool wantManager)
    {
        const auto found = scHandles.find(handle);
        if (found == scHandles.end() || (found->second.service == nullptr) != wantManager) {
            lastError = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        return &found->second;
    }

    Service *findService(const std::string &key)
    {
        const auto found = services.find(key);
        return found == services.end() ? nullptr : found->second.get();
    }

    void stopDriver(Service &service)
    {
        if (deviceOwner == &service) {
            deviceOwner = nullptr;
            directGranted = false;
        }
        service.driver.reset();
    }

    // A service marked for deletion goes once it is stopped and its last handle is closed.
    void removeIfDone(Service &service)
    {
        if (service.markedForDelete && !service.driver && service.openHandles == 0)
            services.erase(service.key);
    }

    const DeviceOpen *findDevice(HANDLE handle) const
    {
        for (const DeviceOpen &open : devices) {
            if (open.handle == handle)
                return &open;
        }
        return nullptr;
    }

    backends::PortDriver *runningDriver() const
    {
        return deviceOwner ? deviceOwner->driver.get() : nullptr;
    }
};

LinuxHost::LinuxHost()
    : LinuxHost(realLinuxSystem())
{}

LinuxHost::LinuxHost(LinuxSystem &system)
    : d(std::make_unique<Impl>(system))
{}

LinuxHost::~LinuxHost()
{
    // Unload running drivers while the host still exists: a direct back end gives up its port
    // permission, a ppdev one its device.
    for (auto &entry : d->services)
        d->stopDriver(*entry.second);
}

std::string LinuxHost::driverFailure() const
{
    if (!d->failure.empty())
        return d->failure;
    if (d->runningDriver())
        return {};
    return "Il driver non è stato avviato: tavrenio.sys deve stare accanto al programma, in una "
           "cartella il cui percorso non superi 241 caratteri.";
}

std::string LinuxHost::driverDescription() const
{
    const backends::PortDriver *driver = d->runningDriver();
    return driver ? driver->description() : std::string();
}

void LinuxHost::setPortObserver(backends::PortObserver observer)
{
    d->observer = observer;
    if (backends::PortDriver *driver = d->runningDriver())
        driver->setObserver(observer);
}

std::optional<LinuxHost::VirtualPortState> LinuxHost::virtualPortState() const
{
    const backends::PortDriver *driver = d->runningDriver();
    const backends::VirtualPort *port = driver ? driver->virtualPort() : nullptr;
    if (!port)
        return std::nullopt;
    return VirtualPortState{port->base(), port->registers()};
}

bool LinuxHost::directAccessGranted() const
{
    return d->directGranted;
}

BOOL LinuxHost::GetVersionExA(OSVERSIONINFOA *info)
{
    if (info == nullptr)
        return d->fail(ERROR_INVALID_PARAMETER);
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return d->fail(ERROR_INSUFFICIENT_BUFFER);
    *info = OSVERSIONINFOA{};
    info->dwMajorVersion = 10;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

DWORD LinuxHost::GetModuleFileNameA(HMODULE module, char *fileName, DWORD size)
{
    if (module != 0) {
        d->lastError = ERROR_MOD_NOT_FOUND;
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        d->lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::string path;
    if (const int failure = d->system.executablePath(path); failure != 0) {
        d->lastError = backends::systemCode(failure);
        return 0;
    }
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
    constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
    constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
    if (machine != nullptr && *machine != '\0')
        return d->failHandle(RPC_S_SERVER_UNAVAILABLE);
    if (database != nullptr && folded(database) != "servicesactive")
        return d->failHandle(ERROR_DATABASE_DOES_NOT_EXIST);
    // The table lives in this process: its owner has every right on it.
    return d->openScHandle(nullptr, access);
}

SC_HANDLE LinuxHost::CreateServiceA(SC_HANDLE manager, const char *name, const char *displayName,
                                    DWORD access, DWORD serviceType, DWORD startType,
                                    DWORD errorControl, const char *binaryPath,
                                    const char * /*loadOrderGroup*/, DWORD *tagId,
                                    const char * /*dependencies*/, const char * /*startName*/,
                                    const char * /*password*/)
{
    const ScObject *object = d->scObject(manager, true);
    if (!object)
        return 0;
    if ((object->access & SC_MANAGER_CREATE_SERVICE) == 0)
        return d->failHandle(ERROR_ACCESS_DENIED);
    if (name == nullptr || *name == '\0' || std::strlen(name) > MaxServiceName ||
        std::strpbrk(name, "/\\") != nullptr)
        return d->failHandle(ERROR_INVALID_NAME);
    // Only kernel drivers can run here, and their image is the driver file.
    if (serviceType != SERVICE_KERNEL_DRIVER || startType > 4 || errorControl > 3 ||
        binaryPath == nullptr || *binaryPath == '\0' || tagId != nullptr)
        return d->failHandle(ERROR_INVALID_PARAMETER);
    const std::string key = folded(name);
    if (const Service *existing = d->findService(key))
        return d->failHandle(existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE
                                                       : ERROR_SERVICE_EXISTS);
    const std::string display = displayName && *displayName ? displayName : name;
    for (const auto &entry : d->services) {
        const Service &other = *entry.second;
        if (folded(display.c_str()) == other.key ||
            folded(display.c_str()) == folded(other.displayName.c_str()) ||
            key == folded(other.displayName.c_str()))
            return d->failHandle(ERROR_DUPLICATE_SERVICE_NAME);
    }
    auto service = std::make_unique<Service>();
    service->key = key;
    service->name = name;
    service->displayName = display;
    service->imagePath = binaryPath;
    Service *created = service.get();
    d->services[key] = std::move(service);
    return d->openScHandle(created, access);
}

SC_HANDLE LinuxHost::OpenServiceA(SC_HANDLE manager, const char *name, DWORD access)
{
    const ScObject *object = d->scObject(manager, true);
    if (!object)
        return 0;
    if ((object->access & SC_MANAGER_CONNECT) == 0)
        return d->failHandle(ERROR_ACCESS_DENIED);
    if (name == nullptr || *name == '\0')
        return d->failHandle(ERROR_INVALID_NAME);
    Service *service = d->findService(folded(name));
    if (!service)
        return d->failHandle(ERROR_SERVICE_DOES_NOT_EXIST);
    if (service->markedForDelete)
        return d->failHandle(ERROR_SERVICE_MARKED_FOR_DELETE);
    return d->openScHandle(service, access);
}

BOOL LinuxHost::StartServiceA(SC_HANDLE handle, DWORD /*argc*/, const char ** /*argv*/)
{
    const ScObject *object = d->scObject(handle, false);
    if (!object)
        return FALSE;
    if ((object->access & SERVICE_START) == 0)
        return d->fail(ERROR_ACCESS_DENIED);
    Service &service = *object->service;
    if (service.markedForDelete)
        return d->fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (service.driver)
        return d->fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (d->deviceOwner) {
        d->failure = "Il servizio " + d->deviceOwner->name +
                     " tiene già il dispositivo del driver: fermarlo prima di avviare " +
                     service.name + ".";
        return d->fail(ERROR_ALREADY_EXISTS);
    }
    backends::DriverError error;
    service.driver = backends::PortDriver::start(d->system, service.imagePath, error);
    if (!service.driver) {
        d->failure = error.reason;
        return d->fail(error.code);
    }
    service.driver->setObserver(d->observer);
    d->failure.clear();
    d->deviceOwner = &service;
    d->directGranted = false;
    ++d->instance;
    return TRUE;
}

BOOL LinuxHost::ControlService(SC_HANDLE handle, DWORD control, SERVICE_STATUS *status)
{
    const ScObject *object = d->scObject(handle, false);
    if (!object)
        return FALSE;
    Service &service = *object->service;
    const auto report = [&](DWORD state) {
        if (status) {
            *status = SERVICE_STATUS{};
            status->dwServiceType = SERVICE_KERNEL_DRIVER;
            status->dwCurrentState = state;
            status->dwControlsAccepted = state == SERVICE_RUNNING ? 1 : 0;
        }
    };
    DWORD needed = 0;
    if (control == SERVICE_CONTROL_STOP)
        needed = SERVICE_STOP;
    else if (control == SERVICE_CONTROL_INTERROGATE)
        needed = SERVICE_INTERROGATE;
    else
        return d->fail(ERROR_INVALID_SERVICE_CONTROL);
    if ((object->access & needed) == 0)
        return d->fail(ERROR_ACCESS_DENIED);
    if (!service.driver) {
        report(SERVICE_STOPPED);
        return d->fail(ERROR_SERVICE_NOT_ACTIVE);
    }
    if (control == SERVICE_CONTROL_STOP) {
        // A driver unloads at once: the request has completed when it is accepted.
        d->stopDriver(service);
        report(SERVICE_STOPPED);
        return TRUE;
    }
    report(SERVICE_RUNNING);
    return TRUE;
}

BOOL LinuxHost::DeleteService(SC_HANDLE handle)
{
    const ScObject *object = d->scObject(handle, false);
    if (!object)
        return FALSE;
    if ((object->access & DELETE) == 0)
        return d->fail(ERROR_ACCESS_DENIED);
    Service &service = *object->service;
    if (service.markedForDelete)
        return d->fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    service.markedForDelete = true;
    return TRUE;
}

BOOL LinuxHost::CloseServiceHandle(SC_HANDLE handle)
{
    const auto found = d->scHandles.find(handle);
    if (found == d->scHandles.end())
        return d->fail(ERROR_INVALID_HANDLE);
    Service *service = found->second.service;
    d->scHandles.erase(found);
    if (service) {
        --service->openHandles;
        d->removeIfDone(*service);
    }
    return TRUE;
}

HANDLE LinuxHost::CreateFileA(const char *fileName, DWORD /*access*/, DWORD /*shareMode*/,
                              void * /*security*/, DWORD /*disposition*/, DWORD /*flags*/,
                              HANDLE /*templateFile*/)
{
    if (fileName == nullptr) {
        d->lastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    // Only the driver's device is a file here; it exists while the driver runs.
    if (!d->runningDriver() || folded(fileName) != folded(tavrenio::DevicePath)) {
        d->lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = d->newHandle();
    d->devices.push_back({handle, d->instance});
    d->lastError = ERROR_SUCCESS;
    return handle;
}

BOOL LinuxHost::DeviceIoControl(HANDLE device, DWORD code, void *in, DWORD inSize, void * /*out*/,
                                DWORD /*outSize*/, DWORD *returned, void * /*overlapped*/)
{
    if (returned)
        *returned = 0;
    const DeviceOpen *open = d->findDevice(device);
    if (!open)
        return d->fail(ERROR_INVALID_HANDLE);
    backends::PortDriver *driver = d->runningDriver();
    if (!driver || open->instance != d->instance)
        return d->fail(ERROR_DEVICE_NOT_CONNECTED);
    switch (code) {
    case WriteCode: {
        if (in == nullptr || inSize < tavrenio::PortWriteRecordSize)
            return d->fail(ERROR_INVALID_PARAMETER);
        const auto *record = static_cast<const BYTE *>(in);
        if (!driver->write(readDword(record), readDword(record + 4), readDword(record + 8)))
            return d->fail(ERROR_INVALID_PARAMETER);
        break;
    }
    case DirectOnCode:
        d->directGranted = true;
        break;
    case DirectOffCode:
        d->directGranted = false;
        break;
    default:
        return d->fail(ERROR_INVALID_FUNCTION);
    }
    d->lastError = ERROR_SUCCESS;
    return TRUE;
}

void LinuxHost::PortOutByte(WORD port, BYTE value)
{
    if (d->directGranted)
        d->runningDriver()->write(port, 0, value);
}

void LinuxHost::PortOutWord(WORD port, WORD value)
{
    if (d->directGranted)
        d->runningDriver()->write(port, 1, value);
}

void LinuxHost::PortOutDword(WORD port, DWORD value)
{
    if (d->directGranted)
        d->runningDriver()->write(port, 2, value);
}

HANDLE LinuxHost::GetCurrentThread()
{
    return CurrentThreadPseudoHandle;
}

BOOL LinuxHost::SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != CurrentThreadPseudoHandle)
        return d->fail(ERROR_INVALID_HANDLE);
    switch (priority) {
    case THREAD_PRIORITY_TIME_CRITICAL:
        if (d->priorityRaised)
            return TRUE;
        d->priorityRaised = true;
        // The lowest real-time priority already comes before every ordinary thread, and leaves
        // the kernel's own real-time threads alone.
        if (d->system.setFifoPriority(1) != 0) {
            const int lowest = d->system.lowestNiceAllowed();
            if (lowest < d->system.niceValue())
                d->system.setNiceValue(lowest);
        }
        return TRUE;
    case -15: // idle
    case -2:  // lowest
    case -1:  // below normal
    case THREAD_PRIORITY_NORMAL:
    case 1: // above normal
    case 2: // highest
        if (d->priorityRaised) {
            d->priorityRaised = false;
            d->system.setNormalScheduling();
        }
        return TRUE;
    default:
        return d->fail(ERROR_INVALID_PARAMETER);
    }
}

} // namespace platform
