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

// What the driver file chooses: the port back end and its settings.
struct DriverConfig
{
    PortKind port = PortKind::Virtual;
    std::string device = "/dev/parport0"; // ftdi: libftdi's description of the adapter
    std::optional<WORD> base;             // unset: 378, or /proc for ppdev
    std::optional<PortRange> allow;       // direct only, required there
    std::string chip = DefaultGpioChip;   // gpio: a path, or a chip's name or label
    std::vector<std::uint32_t> lines;     // gpio, required there: the offsets of D0, D1, ...
    std::string trace;                    // empty: no trace
    bool traceNs = false;                 // the trace's times to the nanosecond
    std::string vcd;                      // empty: no Value Change Dump
    bool vcdBus = false;                  // the dump carries the 8-bit vector too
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
