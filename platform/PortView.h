// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutputConfig.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What the motor's window sees of the port the running driver drives: its data register, the
// recent writes to it with their times, and what the rig's lines drive. Nothing of the driver's
// insides: each back end's host answers it in its own way. Read on the thread that writes the
// port, between two writes.
class PortView
{
public:
    struct Write
    {
        std::uint64_t microseconds = 0; // on the clock of now()
        std::uint8_t data = 0;          // the data register after the write
    };

    virtual ~PortView() = default;

    // Takes a look at the port: what the view says below holds until the next look.
    virtual void look() = 0;
    // Asks the port to keep its recent writes from now on; a port that keeps them anyway need do
    // nothing.
    virtual void keepWrites() {}
    // Whether a driver runs whose port this view shows; nothing below means anything otherwise.
    virtual bool running() const = 0;
    virtual std::uint16_t base() const = 0;
    // Which rig the port is, in a few words of the driver file's own, its kind and device
    // ("ppdev /dev/parport0"); empty on the virtual port. Valid until the next look.
    virtual std::string_view rig() const { return {}; }
    // The data register as last written.
    virtual std::uint8_t data() const = 0;
    // Microseconds since the driver started, at the look: the writes' clock.
    virtual std::uint64_t now() const = 0;

    // The recent writes, while they are kept. They are numbered from the driver's start: numbers
    // firstWrite() to writeCount() - 1 are still held, the older ones gave way. A record of its
    // own has an identity of its own (a driver restarted starts one); 0 while none is kept.
    virtual std::uintptr_t writesId() const = 0;
    virtual std::uint64_t writeCount() const = 0;
    virtual std::uint64_t firstWrite() const = 0;
    virtual Write write(std::uint64_t number) const = 0;
    // The data register just before write firstWrite().
    virtual std::uint8_t dataBefore() const = 0;
    // The writes held as a Value Change Dump ending at the look, the lines named as `config` uses
    // them; empty while none are kept.
    virtual std::string valueChangeDump(bool withVector, const OutputConfig &config) const = 0;

    // What the port's lines drive, from the settings file's [Uscita].
    virtual OutputConfig outputConfig() const = 0;
};

} // namespace platform
