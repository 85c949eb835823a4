// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstdint>
#include <vector>

namespace platform {

class ServiceTable;

// The device of the running port driver, "\\.\TAVRENIO": opened while a driver runs, it takes
// the driver's requests (function 2 writes, 3 grants direct access, 4 withdraws it, 5 reads).
// Port instructions reach the driver only while the running driver has granted direct access.
// Each operation returns 0 or the system code of its failure.
class DriverDevice
{
public:
    explicit DriverDevice(const ServiceTable &services);

    DWORD open(const char *fileName, HANDLE &handle);
    DWORD request(HANDLE device, DWORD code, const void *in, DWORD inSize);
    // A request with an output buffer; returned gets the bytes put there.
    DWORD request(HANDLE device, DWORD code, const void *in, DWORD inSize, void *out, DWORD outSize,
                  DWORD &returned);
    void portOut(WORD port, DWORD width, DWORD value) noexcept;
    // False, with value untouched, while direct access is not granted or the read fails.
    bool portIn(WORD port, DWORD width, DWORD &value) noexcept;

    // Whether the running driver has granted direct access.
    bool directAccessGranted() const;

private:
    struct Open
    {
        HANDLE handle = 0;
        std::uint64_t load = 0; // of the driver it was opened on
    };

    const ServiceTable &m_services;
    std::intptr_t m_nextHandle = 0x10000;
    std::vector<Open> m_opens;
    // The driver load that granted direct access; 0 for none.
    std::uint64_t m_grantedLoad = 0;
};

} // namespace platform
