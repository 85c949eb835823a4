// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DriverError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backends {

enum class PortKind { Virtual, Ppdev, Direct, Gpio, Ftdi };

inline constexpr WORD DefaultBase = 0x378;
inline constexpr const char *DefaultGpioChip = "/dev/gpiochip0";
// The first FT232R (or FT245R) found: FTDI's own vendor and product.
inline constexpr const char *DefaultFtdiDevice = "i:0x0403:0x6001";
// A byte has eight data lines.
inline constexpr std::size_t MaxGpioLines = 8;

struct PortRange
{
    WORD first = 0;
    WORD last = 0;
};

// The status lines S3 to S7 of the parallel port's status register, bits 3 to 7.
inline constexpr int FirstStatusLine = 3;
inline constexpr std::size_t StatusLineCount = 5;

// A switch of the virtual port's machine: the status line it is wired to (3 to 7 for S3 to S7;
// 0 for none) and where it trips, in steps from where the shaft started.
struct VirtualSwitch
{
    int line = 0;
    std::int64_t steps = 0;
};

// The virtual port's machine: its switches are normally closed, so a line reads high while its
// switch is tripped. The forward limit trips at `steps` or more, the backward limit and home at
// `steps` or less; the emergency stop while its button is pressed.
struct VirtualSwitches
{
    VirtualSwitch forward;
    VirtualSwitch backward;
    VirtualSwitch home;
    int emergency = 0;

    bool any() const { return forward.line || backward.line || home.line || emergency; }
};

// What the driver file chooses: the port back end and its settings.
struct DriverConfig
{
    PortKind port = PortKind::Virtual;
    std::string device = "/dev/parport0"; // ftdi: libftdi's description of the adapter
    std::optional<WORD> base;             // unset: 378, or /proc for ppdev
    std::optional<PortRange> allow;       // direct only, required there
    std::string chip = DefaultGpioChip;   // gpio: a path, or a chip's name or label
    std::vector<std::uint32_t> lines;     // gpio, required there: the offsets of D0, D1, ...
    // gpio: the line offsets of S3, S4, ...; ftdi: the pins. Unset: not wired. Empty: no inputs.
    std::vector<std::optional<std::uint32_t>> inputs;
    std::uint32_t debounceMilliseconds = 0; // gpio: the kernel's debounce of the inputs; 0: none
    VirtualSwitches switches;               // virtual only
    std::string trace;                      // empty: no trace
    bool traceNs = false;                   // the trace's times to the nanosecond
    std::string vcd;                        // empty: no Value Change Dump
    bool vcdBus = false;                    // the dump carries the 8-bit vector too
};

// A file of the program's own that the driver file's outputs may never name, and how a reason
// calls it ("il file delle impostazioni").
struct ProgramFile
{
    std::string path;
    platform::Text what;
};

// A driver file is a few lines; anything larger is not one.
inline constexpr std::size_t MaxDriverFileSize = 64 * 1024;

struct DriverFileResult
{
    DriverConfig config;
    DriverError error; // code 0: the file is good
};

// Parses the `key = value` lines of a driver file. fileName names the file in the reasons.
DriverFileResult parseDriverFile(std::string_view text, std::string_view fileName);

// A port address: hexadecimal, 0 to FFFF, with or without 0x.
std::optional<WORD> parsePortAddress(std::string_view text);

} // namespace backends
