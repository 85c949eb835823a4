// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DriverError.h"

namespace backends {

// What one read of the port gave: its bits, and which of them are input lines wired to
// something (none: the port has no inputs there).
struct PortInput
{
    bool done = false; // false: the device could not be read
    DWORD value = 0;
    DWORD inputs = 0;
};

// Where the driver's writes end up, and where its reads come from. A write is one port output of
// width 0 (byte), 1 (word) or 2 (double word) at a port of the 64 KiB I/O space; it never
// allocates, blocks or throws.
class PortBackend
{
public:
    virtual ~PortBackend() = default;
    virtual void write(WORD port, DWORD width, DWORD value) noexcept = 0;
    // One read of width 0, 1 or 2, byte by byte, lowest address first, unless the back end reads
    // wider itself. Never allocates or throws.
    virtual PortInput read(WORD port, DWORD width) noexcept;
    // One line: what this back end drives.
    virtual platform::Text description() const = 0;
    // Empty while every write has reached the device; else one line that says how many have not,
    // why and what to do. The writes go on being tried.
    virtual platform::Text failure() const { return {}; }

protected:
    // One byte at address and which of its bits are wired inputs; false when the device could
    // not be read. A register that the back end does not have reads 0 with no inputs.
    virtual bool readByte(WORD address, BYTE &value, BYTE &inputs) noexcept;
};

inline PortInput PortBackend::read(WORD port, DWORD width) noexcept
{
    PortInput input;
    const DWORD size = DWORD(1) << width;
    for (DWORD i = 0; i < size && DWORD(port) + i <= 0xFFFF; ++i) {
        BYTE value = 0;
        BYTE inputs = 0;
        if (!readByte(WORD(port + i), value, inputs))
            return {};
        input.value |= DWORD(value) << (8 * i);
        input.inputs |= DWORD(inputs) << (8 * i);
    }
    input.done = true;
    return input;
}

inline bool PortBackend::readByte(WORD, BYTE &value, BYTE &inputs) noexcept
{
    value = 0;
    inputs = 0;
    return true;
}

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
