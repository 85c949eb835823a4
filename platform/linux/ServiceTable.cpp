// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ServiceTable.h"

#include "platform/linux/driver/PortDriver.h"

#include <cstring>

namespace platform {

namespace {

// Keeps an in-memory table of services that answers like the Windows service control manager. A
// manager handle from openManager() is what create() and open() require, and the service handles
// they return are what start(), control() and markForDelete() work on. The rights asked for when a
// handle is opened are stored with it and checked at each later use. One service at a time can own
// the device: start() records it in m_deviceOwner and stopDriver() clears it. Deletion is in two
// steps, a mark and then removal when the last handle closes.
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_DUPLICATE_SERVICE_NAME = 1078;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;

// An access right stored with a handle, unlike SERVICE_CONTROL_INTERROGATE below, which is the
// request passed to control().
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;
constexpr std::size_t MaxServiceName = 256;

} // namespace

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged, so "PortA" becomes
// "porta". The text must not be null: callers check first.
std::string foldedName(const char *text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// Held through a unique_ptr in m_services, so its address stays the same while the map changes;
// handles and m_deviceOwner point straight at it. A non-null driver is the one sign that the
// service runs.
struct ServiceTable::Service
{
    std::string key; // folded name
    std::string name;
    std::string displayName;
    std::string imagePath;
    bool markedForDelete = false;
    int openHandles = 0;
    std::unique_ptr<backends::PortDriver> driver; // set while running
};

// The system is kept by reference and handed to the drivers that start() loads, so it must outlive
// the table.
ServiceTable::ServiceTable(LinuxSystem &system)
    : m_system(system)
{}

ServiceTable::~ServiceTable()
{
    for (auto &entry : m_services)
        stopDriver(*entry.second);
}

// Values go up by 4 from 0x100 and are not reused, so a closed handle stays invalid instead of
// reaching a newer object. A null service makes a manager handle, which is not counted.
SC_HANDLE ServiceTable::openHandle(Service *service, DWORD access)
{
    const SC_HANDLE handle = m_nextHandle;
    m_nextHandle += 4;
    m_handles[handle] = {service, access};
    if (service)
        ++service->openHandles;
    return handle;
}

// A handle of the wrong kind is treated like an unknown one: a service handle with wantManager
// true gives null. The pointer holds until that handle is closed.
ServiceTable::Object *ServiceTable::object(SC_HANDLE handle, bool wantManager)
{
    const auto found = m_handles.find(handle);
    if (found == m_handles.end() || (found->second.service == nullptr) != wantManager)
        return nullptr;
    return &found->second;
}

ServiceTable::Service *ServiceTable::find(const std::string &key)
{
    const auto found = m_services.find(key);
    return found == m_services.end() ? nullptr : found->second.get();
}

// Clearing the owner frees the device for another service's start(). On a stopped service this
// does nothing.
void ServiceTable::stopDriver(Service &service)
{
    if (m_deviceOwner == &service)
        m_deviceOwner = nullptr;
    service.driver.reset();
}

// A service marked for deletion goes once it is stopped and its last handle is closed.
void ServiceTable::removeIfDone(Service &service)
{
    // After the erase the reference dangles, so a caller must not touch the service again. A stop
    // need not come here: it works through an open handle, so the count is still at least 1.
    if (service.markedForDelete && !service.driver && service.openHandles == 0)
        m_services.erase(service.key);
}

backends::PortDriver *ServiceTable::runningDriver() const
{
    return m_deviceOwner ? m_deviceOwner->driver.get() : nullptr;
}

// Stored for later starts and also passed to a driver that already runs.
void ServiceTable::setPortObserver(backends::PortObserver observer)
{
    m_observer = observer;
    if (backends::PortDriver *driver = runningDriver())
        driver->setObserver(observer);
}

void ServiceTable::keepWriteHistory(bool on)
{
    m_keepHistory = on;
    if (backends::PortDriver *driver = runningDriver(); driver && driver->virtualPort())
        driver->virtualPort()->keepHistory(on);
}

DWORD ServiceTable::openManager(const char *machine, const char *database, DWORD access,
                                SC_HANDLE &handle)
{
    handle = 0;
    if (machine != nullptr && *machine != '\0')
        return RPC_S_SERVER_UNAVAILABLE;
    // Null stands for the default database; a given name must match in any case, as
    // "ServicesActive" does.
    if (database != nullptr && foldedName(database) != "servicesactive")
        return ERROR_DATABASE_DOES_NOT_EXIST;
    // The table lives in this process: its owner has every right on it.
    handle = openHandle(nullptr, access);
    return ERROR_SUCCESS;
}

DWORD ServiceTable::create(SC_HANDLE manager, const char *name, const char *displayName,
                           DWORD access, DWORD serviceType, DWORD startType, DWORD errorControl,
                           const char *binaryPath, const DWORD *tagId, SC_HANDLE &handle)
{
    handle = 0;
    const Object *owner = object(manager, true);
    if (!owner)
        return ERROR_INVALID_HANDLE;
    if ((owner->access & SC_MANAGER_CREATE_SERVICE) == 0)
        return ERROR_ACCESS_DENIED;
    if (name == nullptr || *name == '\0' || std::strlen(name) > MaxServiceName ||
        std::strpbrk(name, "/\\") != nullptr)
        return ERROR_INVALID_NAME;
    // Only kernel drivers can run here, and their image is the driver file.
    if (serviceType != SERVICE_KERNEL_DRIVER || startType > 4 || errorControl > 3 ||
        binaryPath == nullptr || *binaryPath == '\0' || tagId != nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::string key = foldedName(name);
    if (const Service *existing = find(key))
        return existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS;
    // A missing or empty display name falls back to the service name, so the comparison below
    // always has a text to work with.
    const std::string display = displayName && *displayName ? displayName : name;
    const std::string displayKey = foldedName(display.c_str());
    // Names and display names share one space. With a service "Foo" displayed as "Bar", a new one
    // named "bar" is refused, as is one displayed as "foo".
    for (const auto &entry : m_services) {
        const Service &other = *entry.second;
        const std::string otherDisplay = foldedName(other.displayName.c_str());
        if (displayKey == other.key || displayKey == otherDisplay || key == otherDisplay)
            return ERROR_DUPLICATE_SERVICE_NAME;
    }
    auto service = std::make_unique<Service>();
    service->key = key;
    service->name = name;
    service->displayName = display;
    service->imagePath = binaryPath;
    // The plain pointer is taken before the move empties the unique_ptr; openHandle() needs it
    // afterwards.
    Service *created = service.get();
    m_services[key] = std::move(service);
    handle = openHandle(created, access);
    return ERROR_SUCCESS;
}

DWORD ServiceTable::open(SC_HANDLE manager, const char *name, DWORD access, SC_HANDLE &handle)
{
    handle = 0;
    const Object *owner = object(manager, true);
    if (!owner)
        return ERROR_INVALID_HANDLE;
    if ((owner->access & SC_MANAGER_CONNECT) == 0)
        return ERROR_ACCESS_DENIED;
    if (name == nullptr || *name == '\0')
        return ERROR_INVALID_NAME;
    // Looks up the service name only; a display name does not open a service.
    Service *service = find(foldedName(name));
    if (!service)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    if (service->markedForDelete)
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    handle = openHandle(service, access);
    return ERROR_SUCCESS;
}

DWORD ServiceTable::start(SC_HANDLE handle)
{
    const Object *target = object(handle, false);
    if (!target)
        return ERROR_INVALID_HANDLE;
    if ((target->access & SERVICE_START) == 0)
        return ERROR_ACCESS_DENIED;
    Service &service = *target->service;
    if (service.markedForDelete)
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (service.driver)
        return ERROR_SERVICE_ALREADY_RUNNING;
    // Reached only when this service is stopped, so the owner is a different one.
    if (m_deviceOwner) {
        m_failure =
            platform::Text(MORADEL_TEXT("CoreTexts", "Il servizio %1 tiene già il "
                                                     "dispositivo del driver: fermarlo "
                                                     "prima di avviare %2."),
                           {TextArg::Name(m_deviceOwner->name), TextArg::Name(service.name)});
        return ERROR_ALREADY_EXISTS;
    }
    backends::DriverError error;
    service.driver = backends::PortDriver::start(
        m_system, m_driverFileLocator ? m_driverFileLocator(service.imagePath) : service.imagePath,
        error, m_programFiles, m_lineNames);
    // A failed start leaves the driver null and the owner unset: the service still counts as
    // stopped and can be started again.
    if (!service.driver) {
        m_failure = error.reason;
        return error.code;
    }
    // The observer and the history choice live in the table, so each new driver is given them
    // here.
    service.driver->setObserver(m_observer);
    if (backends::VirtualPort *port = service.driver->virtualPort())
        port->keepHistory(m_keepHistory);
    m_failure = {};
    m_deviceOwner = &service;
    // Raised only after a successful start, so a failed one does not make an open device look
    // outdated.
    ++m_load;
    return ERROR_SUCCESS;
}

DWORD ServiceTable::control(SC_HANDLE handle, DWORD control, SERVICE_STATUS *status)
{
    const Object *target = object(handle, false);
    if (!target)
        return ERROR_INVALID_HANDLE;
    Service &service = *target->service;
    // The status is optional: a null pointer skips the report.
    const auto report = [&](DWORD state) {
        if (status) {
            *status = SERVICE_STATUS{};
            status->dwServiceType = SERVICE_KERNEL_DRIVER;
            status->dwCurrentState = state;
            status->dwControlsAccepted = state == SERVICE_RUNNING ? 1 : 0;
        }
    };
    // The control code is judged before the rights, so an unknown code gives
    // ERROR_INVALID_SERVICE_CONTROL whatever the handle allows.
    DWORD needed = 0;
    if (control == SERVICE_CONTROL_STOP)
        needed = SERVICE_STOP;
    else if (control == SERVICE_CONTROL_INTERROGATE)
        needed = SERVICE_INTERROGATE;
    else
        return ERROR_INVALID_SERVICE_CONTROL;
    if ((target->access & needed) == 0)
        return ERROR_ACCESS_DENIED;
    // Stopping or querying a stopped service fails, yet the status is still filled in with
    // SERVICE_STOPPED.
    if (!service.driver) {
        report(SERVICE_STOPPED);
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    if (control == SERVICE_CONTROL_STOP) {
        // A driver unloads at once: the request has completed when it is accepted.
        stopDriver(service);
        report(SERVICE_STOPPED);
        return ERROR_SUCCESS;
    }
    report(SERVICE_RUNNING);
    return ERROR_SUCCESS;
}

DWORD ServiceTable::markForDelete(SC_HANDLE handle)
{
    const Object *target = object(handle, false);
    if (!target)
        return ERROR_INVALID_HANDLE;
    if ((target->access & DELETE) == 0)
        return ERROR_ACCESS_DENIED;
    Service &service = *target->service;
    if (service.markedForDelete)
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    // Only a mark: the handle in use keeps the service in the table, and a running driver goes on.
    // From here on, open(), start() and a create() of the same name are refused.
    service.markedForDelete = true;
    return ERROR_SUCCESS;
}

DWORD ServiceTable::close(SC_HANDLE handle)
{
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return ERROR_INVALID_HANDLE;
    // Saved first, because erasing the entry invalidates the iterator. Closing does not stop a
    // driver.
    Service *service = found->second.service;
    m_handles.erase(found);
    if (service) {
        --service->openHandles;
        removeIfDone(*service);
    }
    return ERROR_SUCCESS;
}

} // namespace platform
