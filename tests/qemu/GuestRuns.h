// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <iterator>

// The writes that the guest program makes through PortWriteX, and what the emulated machine must
// see of them. Shared by the guest program and the host side that checks it.
namespace guest {

struct PortWrite
{
    std::uint16_t port;
    std::int32_t width;
    std::uint32_t value;
};

// A write that reaches the parallel port's registers: offset from the base, byte written.
struct RegisterWrite
{
    std::uint8_t offset;
    std::uint8_t value;
};

// A write seen on the I/O bus: port, value, size in bytes.
struct BusWrite
{
    std::uint16_t port;
    std::uint32_t value;
    unsigned size;
};

// ppdev at 378: a phase sequence in each width, then the control register, then ports that
// ppdev has no register for. Control values stay within the four output lines (strobe, auto
// feed, init, select): the kernel writes its own state into the other four bits.
// clang-format off
inline constexpr PortWrite PpdevRun[] = {
    {0x378, 0, 0x01},       {0x378, 0, 0x02},       {0x378, 0, 0x04},       {0x378, 0, 0x08},
    {0x378, 1, 0xA503},     {0x378, 1, 0xA506},     {0x378, 1, 0xA50C},     {0x378, 1, 0xA509},
    {0x378, 2, 0x5A04A590}, {0x378, 2, 0x5A0EA560}, {0x378, 2, 0x5A05A530}, {0x378, 2, 0x5A0CA5C0},
    {0x37A, 0, 0x0B},       {0x37A, 0, 0x06},
    {0x379, 0, 0x77},       {0x37B, 0, 0x77},       {0x37F, 0, 0x77},       {0x278, 0, 0x77},
    {0x377, 1, 0x4477}, // the low byte is dropped, the high byte lands on data
};

// What the port's data (0) and control (2) registers receive from PpdevRun, in order.
inline constexpr RegisterWrite PpdevRegisters[] = {
    {0, 0x01}, {0, 0x02}, {0, 0x04}, {0, 0x08},             // bytes
    {0, 0x03}, {0, 0x06}, {0, 0x0C}, {0, 0x09},             // words: status is read-only
    {0, 0x90}, {2, 0x04}, {0, 0x60}, {2, 0x0E},             // double words: data, control
    {0, 0x30}, {2, 0x05}, {0, 0xC0}, {2, 0x0C},
    {2, 0x0B}, {2, 0x06},                                   // control
    {0, 0x44},                                              // the word at 377
};

// The value of the data register after each write of PpdevRun.
inline constexpr std::uint8_t PpdevDataAfter[] = {
    0x01, 0x02, 0x04, 0x08,
    0x03, 0x06, 0x0C, 0x09,
    0x90, 0x60, 0x30, 0xC0,
    0xC0, 0xC0,
    0xC0, 0xC0, 0xC0, 0xC0,
    0x44,
};

// direct on the ports 378-37F: bytes at 378, where a byte-wide recorder listens; words and double
// words up to the last port of the range; then accesses that would touch a port outside it.
inline constexpr const char *DirectAllow = "378-37F";
inline constexpr PortWrite DirectRun[] = {
    {0x378, 0, 0x01},       {0x378, 0, 0x02},       {0x378, 0, 0x04},       {0x378, 0, 0x08},
    {0x37A, 1, 0x0201},     {0x37A, 1, 0x0804},
    {0x37C, 2, 0x08040201}, {0x37C, 2, 0x01080402}, {0x37E, 1, 0x0402},     // up to 37F
    {0x37D, 2, 0x11111111}, {0x37F, 1, 0x2222},     {0x380, 0, 0x33},       // past the end
    {0x377, 1, 0x4444},     {0x377, 0, 0x55},       {0x278, 0, 0x66},       // before the start
};

// What the bus carries of DirectRun, in order.
inline constexpr BusWrite DirectBus[] = {
    {0x378, 0x01, 1},       {0x378, 0x02, 1},       {0x378, 0x04, 1},       {0x378, 0x08, 1},
    {0x37A, 0x0201, 2},     {0x37A, 0x0804, 2},
    {0x37C, 0x08040201, 4}, {0x37C, 0x01080402, 4}, {0x37E, 0x0402, 2},
};
// clang-format on

// The bytes that DirectRun writes to 378.
inline constexpr std::uint8_t DirectRecorded[] = {0x01, 0x02, 0x04, 0x08};

// A write to a back end with output lines in place of a port (gpio, ftdi), and the byte that it
// sets on the data lines, or -1 when it sets none.
struct LineWrite
{
    PortWrite write;
    int data;
};

// The phases, a byte with the high bits set, each width, writes to other registers (dropped as
// ppdev drops them) and the word at 377 whose high byte lands on the data register.
// clang-format off
inline constexpr LineWrite LineRun[] = {
    {{0x378, 0, 0x01}, 0x01},       {{0x378, 0, 0x02}, 0x02},
    {{0x378, 0, 0x04}, 0x04},       {{0x378, 0, 0x08}, 0x08},
    {{0x378, 0, 0xF5}, 0xF5},       {{0x378, 0, 0x00}, 0x00},
    {{0x378, 1, 0xA503}, 0x03},     {{0x378, 1, 0xA50C}, 0x0C},
    {{0x378, 2, 0x5A04A59A}, 0x9A}, {{0x37A, 0, 0x0B}, -1},
    {{0x379, 0, 0x77}, -1},         {{0x278, 0, 0x77}, -1},
    {{0x377, 1, 0x4409}, 0x44},     {{0x378, 0, 0x06}, 0x06},
};
// clang-format on

// gpio: a simulated chip of eight lines, and the lines that D0, D1, ... drive, out of order so
// that a wrong mapping shows.
inline constexpr const char *GpioChipLabel = "moradel-sim";
inline constexpr unsigned GpioChipLines = 8;
inline constexpr unsigned GpioLines[] = {5, 2, 7, 0};

// The chip's lines, one bit each, after data is written to the data register.
constexpr unsigned gpioLinesAfter(unsigned data)
{
    unsigned lines = 0;
    for (unsigned bit = 0; bit < std::size(GpioLines); ++bit)
        lines |= ((data >> bit) & 1u) << GpioLines[bit];
    return lines;
}

// ftdi: the modelled FT232R as libftdi names it.
inline constexpr const char *FtdiDevice = "i:0x0403:0x6001";
// The levels that the model's input pins read, two hexadecimal digits; low while missing.
inline constexpr const char *FtdiInputsFile = "/tmp/ftdi-inputs";

} // namespace guest
