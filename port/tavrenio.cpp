// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/tavrenio.h"

#include "port/ddkint.h"

#include <array>

namespace tavrenio {

using namespace platform;

namespace {

struct State
{
    WinApi *api = nullptr;
    bool ntFamily = false;
    bool driverOpened = false;
    bool directIO = false;
    HANDLE deviceHandle = 0;
    std::array<DWORD, 4> ioctlCodes{};
};

State g;

bool isSeparator(char c)
{
    return c == '/';
}

} // namespace

void initialization(WinApi &api)
{
    g = State{};
    g.api = &api;
    for (DWORD f = FunctionWrite; f <= FunctionRead; ++f)
        g.ioctlCodes[f - FunctionWrite] =
            ddkint::CTL_CODE(DeviceType, f, METHOD_BUFFERED, FILE_ANY_ACCESS);

    OSVERSIONINFOA version;
    if (api.GetVersionExA(&version))
        g.ntFamily = version.dwPlatformId == VER_PLATFORM_WIN32_NT;

    if (!g.ntFamily) {
        g.driverOpened = true;
        g.directIO = true;
        return;
    }
    if (OpenPortDevice()) {
        g.driverOpened = true;
        return;
    }
    if (!InstallAndStartDriver())
        return;
    g.driverOpened = OpenPortDevice();
}

void finalization()
{
    if (g.driverOpened)
        StopAndRemoveDriver();
}

bool OpenPortDevice()
{
    if (!g.ntFamily)
        return true;
    g.deviceHandle = g.api->CreateFileA(DevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    // The last error decides, not the handle, so the host must leave 0 there after a successful
    // open. It has to be read before any other call.
    const DWORD error = g.api->GetLastError();
    return error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS;
}

std::string DriverPath(const std::string &modulePath)
{
    std::size_t end = modulePath.find_last_of('/');
    if (end == std::string::npos) {
        end = 0;
    } else if (end == 0 || isSeparator(modulePath[end - 1])) {
        // "/moradel" becomes "//tavrenio.sys", while "/opt/moradel/moradel" gives
        // "/opt/moradel/tavrenio.sys".
        ++end; // a root folder keeps its separator, which doubles it below
    }
    return modulePath.substr(0, end) + "/" + DriverFileName;
}

bool InstallAndStartDriver()
{
    if (!g.ntFamily)
        return true;
    // Clears an older registration under this name, which could point to a different path. Its
    // failure is normal when there is none.
    StopAndRemoveDriver();

    std::array<char, 4096> module{};
    const DWORD length = g.api->GetModuleFileNameA(0, module.data(), DWORD(module.size()));
    if (length == 0 || length >= module.size())
        return false;
    // A path of 254 characters still fits the limit with its terminating zero; 255 does not.
    const std::string path = DriverPath(std::string(module.data(), length));
    // Handing on a truncated path would register some other file: skip the install instead.
    if (path.size() + 1 > MaxDriverPath)
        return false;

    // The result is dropped because the start decides: if the service is still registered,
    // creating it fails but starting it can work.
    ddkint::InstallDriverService(*g.api, path.c_str(), ServiceName);
    return ddkint::StartDriverService(*g.api, ServiceName) == ERROR_SUCCESS;
}

void StopAndRemoveDriver()
{
    if (!g.ntFamily)
        return;
    ddkint::StopDriverService(*g.api, ServiceName);
    ddkint::RemoveDriverService(*g.api, ServiceName);
}

void PortWriteX(std::int32_t port, std::int32_t width, std::int32_t value)
{
    if (g.directIO) {
        // Keeps the low 16 bits, so 0x10378 addresses port 0x378.
        const auto address = WORD(port & 0xFFFF);
        switch (width) {
        case 0:
            g.api->PortOutByte(address, BYTE(value & 0xFF));
            break;
        case 1:
            g.api->PortOutWord(address, WORD(value & 0xFFFF));
            break;
        case 2:
            g.api->PortOutDword(address, DWORD(value));
            break;
        default:
            break;
        }
        return;
    }
    if (!g.driverOpened)
        return;
    // Three fields of four bytes, lowest byte first, whatever the machine's own order: port 0x378
    // is stored as 78 03 00 00.
    std::array<BYTE, PortWriteRecordSize> record;
    const DWORD fields[3] = {DWORD(port), DWORD(width), DWORD(value)};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t b = 0; b < 4; ++b)
            record[i * 4 + b] = BYTE((fields[i] >> (8 * b)) & 0xFF);
    }
    DWORD returned = 0;
    g.api->DeviceIoControl(g.deviceHandle, g.ioctlCodes[0], record.data(), DWORD(record.size()),
                           nullptr, 0, &returned, nullptr);
}

PortReading PortReadX(std::int32_t port, std::int32_t width)
{
    PortReading reading;
    if (g.directIO) {
        const auto address = WORD(port & 0xFFFF);
        BOOL done = FALSE;
        switch (width) {
        case 0: {
            BYTE value = 0;
            done = g.api->PortInByte(address, &value);
            reading.value = value;
            reading.inputs = 0xFF;
            break;
        }
        case 1: {
            WORD value = 0;
            done = g.api->PortInWord(address, &value);
            reading.value = value;
            reading.inputs = 0xFFFF;
            break;
        }
        case 2:
            done = g.api->PortInDword(address, &reading.value);
            reading.inputs = 0xFFFFFFFF;
            break;
        default:
            break;
        }
        if (!done)
            return {};
        reading.done = true;
        return reading;
    }
    if (!g.driverOpened)
        return reading;
    std::array<BYTE, PortReadRecordSize> record;
    const DWORD fields[2] = {DWORD(port), DWORD(width)};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t b = 0; b < 4; ++b)
            record[i * 4 + b] = BYTE((fields[i] >> (8 * b)) & 0xFF);
    }
    std::array<BYTE, platform::portdriver::ReadReplySize> reply{};
    DWORD returned = 0;
    if (!g.api->DeviceIoControl(g.deviceHandle, g.ioctlCodes[3], record.data(),
                                DWORD(record.size()), reply.data(), DWORD(reply.size()), &returned,
                                nullptr) ||
        returned < reply.size())
        return reading;
    const auto dword = [&reply](std::size_t at) {
        return DWORD(reply[at]) | DWORD(reply[at + 1]) << 8 | DWORD(reply[at + 2]) << 16 |
               DWORD(reply[at + 3]) << 24;
    };
    reading.done = true;
    reading.value = dword(0);
    reading.inputs = dword(4);
    return reading;
}

void SetDirectIO(bool flag)
{
    // Outside the NT family the flag must stay true, since there is no device to fall back to.
    if (!g.ntFamily || !g.driverOpened)
        return;
    DWORD returned = 0;
    g.api->DeviceIoControl(g.deviceHandle, flag ? g.ioctlCodes[1] : g.ioctlCodes[2], nullptr, 0,
                           nullptr, 0, &returned, nullptr);
    g.directIO = flag;
}

bool DriverOpened()
{
    return g.driverOpened;
}

bool DirectIO()
{
    return g.directIO;
}

HANDLE DeviceHandle()
{
    return g.deviceHandle;
}

DWORD IoctlCode(DWORD function)
{
    if (function < FunctionWrite || function > FunctionRead)
        return 0;
    return g.ioctlCodes[function - FunctionWrite];
}

} // namespace tavrenio
