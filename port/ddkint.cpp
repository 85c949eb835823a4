// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/ddkint.h"

namespace ddkint {

using namespace platform;

namespace {

// Steps 2 to 4 shared by start, stop and remove: open the service, act, close both handles.
// The error code is read before any handle is closed, so that the closing calls cannot change it.
template<typename Action>
DWORD withService(WinApi &api, DWORD managerAccess, const char *serviceName, DWORD serviceAccess,
                  Action action)
{
    // Both open calls report failure with handle 0. If the service cannot be opened, only the
    // manager is left to close.
    const SC_HANDLE manager = api.OpenSCManagerA(nullptr, nullptr, managerAccess);
    if (manager == 0)
        return api.GetLastError();
    const SC_HANDLE service = api.OpenServiceA(manager, serviceName, serviceAccess);
    if (service == 0) {
        const DWORD error = api.GetLastError();
        api.CloseServiceHandle(manager);
        return error;
    }
    // The action returns nonzero on success. Results of the closing calls are ignored, so they
    // cannot turn a finished action into a failure.
    const DWORD result = action(service) ? ERROR_SUCCESS : api.GetLastError();
    api.CloseServiceHandle(service);
    api.CloseServiceHandle(manager);
    return result;
}

} // namespace

DWORD InstallDriverService(WinApi &api, const char *driverPath, const char *serviceName)
{
    const SC_HANDLE manager = api.OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == 0)
        return api.GetLastError();
    // The service name serves as display name too. With demand start the driver is only registered
    // here and does not run until StartDriverService().
    const SC_HANDLE service =
        api.CreateServiceA(manager, serviceName, serviceName, SERVICE_ALL_ACCESS,
                           SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                           driverPath, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service == 0) {
        const DWORD error = api.GetLastError();
        api.CloseServiceHandle(manager);
        return error;
    }
    api.CloseServiceHandle(service);
    api.CloseServiceHandle(manager);
    return ERROR_SUCCESS;
}

DWORD StartDriverService(WinApi &api, const char *serviceName)
{
    return withService(api, SC_MANAGER_CONNECT, serviceName, SERVICE_START,
                       [&](SC_HANDLE service) { return api.StartServiceA(service, 0, nullptr); });
}

DWORD StopDriverService(WinApi &api, const char *serviceName)
{
    return withService(api, SC_MANAGER_CONNECT, serviceName, SERVICE_STOP, [&](SC_HANDLE service) {
        // The control call wants a place for the status, but its content is not used.
        SERVICE_STATUS status;
        return api.ControlService(service, SERVICE_CONTROL_STOP, &status);
    });
}

DWORD RemoveDriverService(WinApi &api, const char *serviceName)
{
    // Windows only marks a service for deletion; it disappears once it has stopped and its last
    // handle is closed, so the closing in withService() is part of the removal.
    return withService(api, SC_MANAGER_ALL_ACCESS, serviceName, SERVICE_ALL_ACCESS,
                       [&](SC_HANDLE service) { return api.DeleteService(service); });
}

} // namespace ddkint
