// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"
#include "platform/WinApi.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/driver/PortObserver.h"
#include "platform/linux/driver/VcdEncoder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace backends {
class PortDriver;
}

namespace platform {

// The service control manager of this process: services registered, started, stopped and
// deleted with the manager's rules and codes, and the port driver that a start loads from the
// service's image path. Each operation returns 0 or the system code of its failure.
class ServiceTable
{
public:
    explicit ServiceTable(LinuxSystem &system);
    // Unloads running drivers: a direct back end gives up its port permission, a ppdev one its
    // device.
    ~ServiceTable();
    ServiceTable(const ServiceTable &) = delete;
    ServiceTable &operator=(const ServiceTable &) = delete;

    DWORD openManager(const char *machine, const char *database, DWORD access, SC_HANDLE &handle);
    DWORD create(SC_HANDLE manager, const char *name, const char *displayName, DWORD access,
                 DWORD serviceType, DWORD startType, DWORD errorControl, const char *binaryPath,
                 const DWORD *tagId, SC_HANDLE &handle);
    DWORD open(SC_HANDLE manager, const char *name, DWORD access, SC_HANDLE &handle);
    DWORD start(SC_HANDLE service);
    DWORD control(SC_HANDLE service, DWORD control, SERVICE_STATUS *status);
    DWORD markForDelete(SC_HANDLE service);
    DWORD close(SC_HANDLE handle);

    // The driver that exposes the device, while one runs.
    backends::PortDriver *runningDriver() const;
    // Counts the driver's loads, so that a device opened on an earlier one can be told apart.
    std::uint64_t driverLoad() const { return m_load; }
    // Why the last start failed; empty when it succeeded.
    const Text &failure() const { return m_failure; }
    // Stays set across driver restarts; {} clears.
    void setPortObserver(backends::PortObserver observer);
    // Whether a driver on the virtual port keeps its recent writes; stays set across restarts.
    void keepWriteHistory(bool on);
    // Where a start finds the driver file that a service's image path names; unset, there.
    void setDriverFileLocator(std::function<std::string(const std::string &)> locator)
    {
        m_driverFileLocator = std::move(locator);
    }
    // The program's own files, which a driver's outputs may never write over; for later starts.
    // The data lines' names in the driver's Value Change Dump.
    void setLineNames(const backends::VcdLineNames &names) { m_lineNames = names; }
    void setProgramFiles(std::vector<backends::ProgramFile> files)
    {
        m_programFiles = std::move(files);
    }

private:
    struct Service;
    struct Object
    {
        Service *service = nullptr; // null for a manager handle
        DWORD access = 0;
    };

    SC_HANDLE openHandle(Service *service, DWORD access);
    // The object behind a handle of the wanted kind, or null.
    Object *object(SC_HANDLE handle, bool wantManager);
    Service *find(const std::string &key);
    void stopDriver(Service &service);
    void removeIfDone(Service &service);

    LinuxSystem &m_system;
    std::intptr_t m_nextHandle = 0x100;
    std::map<std::string, std::unique_ptr<Service>> m_services;
    std::map<SC_HANDLE, Object> m_handles;
    // The running service whose driver exposes the device.
    Service *m_deviceOwner = nullptr;
    std::uint64_t m_load = 0;
    Text m_failure;
    backends::PortObserver m_observer;
    bool m_keepHistory = false;
    std::vector<backends::ProgramFile> m_programFiles;
    backends::VcdLineNames m_lineNames = backends::DataLineNames;
    std::function<std::string(const std::string &)> m_driverFileLocator;
};

// Service names, device names and database names compare without regard to case.
std::string foldedName(const char *text);

} // namespace platform
