// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DriverDevice.h"

#include "platform/PortDriverProtocol.h"
#include "platform/linux/ServiceTable.h"
#include "platform/linux/driver/PortDriver.h"

namespace platform {

namespace {

constexpr DWORD ERROR_INVALID_FUNCTION = 1;

constexpr DWORD WriteCode = portdriver::controlCode(portdriver::FunctionWrite);
constexpr DWORD DirectOnCode = portdriver::controlCode(portdriver::FunctionDirectOn);
constexpr DWORD DirectOffCode = portdriver::controlCode(portdriver::FunctionDirectOff);
constexpr DWORD ReadCode = portdriver::controlCode(portdriver::FunctionRead);

// Puts the bytes together lowest first, which works for a caller's buffer at any alignment: 78 03
// 00 00 gives 0x378.
DWORD readDword(const BYTE *bytes)
{
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

void writeDword(BYTE *bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = BYTE((value >> (8 * i)) & 0xFF);
}

} // namespace

DriverDevice::DriverDevice(const ServiceTable &services)
    : m_services(services)
{}

// Adds an entry to m_opens on success; on failure the handle stays INVALID_HANDLE_VALUE. Names are
// compared folded on both sides.
DWORD DriverDevice::open(const char *fileName, HANDLE &handle)
{
    handle = INVALID_HANDLE_VALUE;
    if (fileName == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Only the driver's device is a file here; it exists while the driver runs.
    if (!m_services.runningDriver() || foldedName(fileName) != foldedName(portdriver::DevicePath))
        return ERROR_FILE_NOT_FOUND;
    // Handles are not reused: the first two opens give 0x10000 and 0x10004.
    handle = m_nextHandle;
    m_nextHandle += 4;
    // The load is kept with the handle so that request can tell a driver started again from the
    // one that was opened.
    m_opens.push_back({handle, m_services.driverLoad()});
    return ERROR_SUCCESS;
}

DWORD DriverDevice::request(HANDLE device, DWORD code, const void *in, DWORD inSize)
{
    DWORD returned = 0;
    // Without an output buffer a read request ends in ERROR_INSUFFICIENT_BUFFER; the other codes
    // need none.
    return request(device, code, in, inSize, nullptr, 0, returned);
}

DWORD DriverDevice::request(HANDLE device, DWORD code, const void *in, DWORD inSize, void *out,
                            DWORD outSize, DWORD &returned)
{
    // Set before any check, so each failure reports no bytes.
    returned = 0;
    const Open *open = nullptr;
    for (const Open &candidate : m_opens) {
        if (candidate.handle == device)
            open = &candidate;
    }
    if (!open)
        return ERROR_INVALID_HANDLE;
    backends::PortDriver *driver = m_services.runningDriver();
    // A handle from before a restart stays refused even though a driver is running again; the
    // caller has to open the device anew.
    if (!driver || open->load != m_services.driverLoad())
        return ERROR_DEVICE_NOT_CONNECTED;
    switch (code) {
    case WriteCode: {
        if (in == nullptr || inSize < portdriver::WriteRecordSize)
            return ERROR_INVALID_PARAMETER;
        // The record is three double words: port, width and value at offsets 0, 4 and 8. Their
        // ranges are left to the driver, whose refusal becomes ERROR_INVALID_PARAMETER.
        const auto *record = static_cast<const BYTE *>(in);
        if (!driver->write(readDword(record), readDword(record + 4), readDword(record + 8)))
            return ERROR_INVALID_PARAMETER;
        return ERROR_SUCCESS;
    }
    case DirectOnCode:
        // The grant belongs to the driver load, not to this handle: a request through another
        // handle can withdraw it, and it lapses once a different load is running.
        m_grantedLoad = m_services.driverLoad();
        return ERROR_SUCCESS;
    case DirectOffCode:
        m_grantedLoad = 0;
        return ERROR_SUCCESS;
    case ReadCode: {
        if (in == nullptr || inSize < portdriver::ReadRecordSize)
            return ERROR_INVALID_PARAMETER;
        if (out == nullptr || outSize < portdriver::ReadReplySize)
            return ERROR_INSUFFICIENT_BUFFER;
        const auto *record = static_cast<const BYTE *>(in);
        const DWORD port = readDword(record);
        const DWORD width = readDword(record + 4);
        // Checked as full double words, before the driver is asked; width is a code from 0 to 2,
        // not a number of bytes.
        if (port > 0xFFFF || width > 2)
            return ERROR_INVALID_PARAMETER;
        const backends::PortInput input = driver->read(port, width);
        // The reply buffer is still untouched here and returned is still 0.
        if (!input.done)
            return portdriver::ERROR_READ_FAULT;
        auto *reply = static_cast<BYTE *>(out);
        writeDword(reply, input.value);
        writeDword(reply + 4, input.inputs);
        returned = DWORD(portdriver::ReadReplySize);
        return ERROR_SUCCESS;
    }
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

bool DriverDevice::directAccessGranted() const
{
    // Zero has to be ruled out first because it stands for no grant. portOut and portIn use the
    // driver without a null check on the strength of this test.
    return m_grantedLoad != 0 && m_services.runningDriver() &&
           m_grantedLoad == m_services.driverLoad();
}

void DriverDevice::portOut(WORD port, DWORD width, DWORD value) noexcept
{
    // Without a grant the write is dropped silently, and the driver's own refusal is not reported
    // either.
    if (directAccessGranted())
        m_services.runningDriver()->write(port, width, value);
}

bool DriverDevice::portIn(WORD port, DWORD width, DWORD &value) noexcept
{
    if (!directAccessGranted() || width > 2)
        return false;
    const backends::PortInput input = m_services.runningDriver()->read(port, width);
    if (input.done)
        value = input.value;
    return input.done;
}

} // namespace platform
