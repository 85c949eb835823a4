// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DriverError.h"

namespace backends {

// Where the driver's writes end up. A write is one port output of width 0 (byte), 1 (word) or
// 2 (double word) at a port of the 64 KiB I/O space; it never allocates, blocks or throws.
class PortBackend
{
public:
    virtual ~PortBackend() = default;
    virtual void write(WORD port, DWORD width, DWORD value) noexcept = 0;
    // One line: what this back end drives.
    virtual platform::Text description() const = 0;
    // Empty while every write has reached the device; else one line that says how many have not,
    // why and what to do. The writes go on being tried.
    virtual platform::Text failure() const { return {}; }
};

// Calls byteWritten(address, byte) for each byte that a write of this width puts on the bus,
// lowest address first, as an 8-bit device sees a wider OUT.
template<typename Fn>
void forEachByte(WORD port, DWORD width, DWORD value, Fn byteWritten)
{
    const DWORD size = DWORD(1) << width;
    for (DWORD i = 0; i < size && DWORD(port) + i <= 0xFFFF; ++i)
        byteWritten(WORD(port + i), BYTE((value >> (8 * i)) & 0xFF));
}

} // namespace backends
