// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/VcdEncoder.h"

#include "platform/linux/driver/DriverError.h"
#include "platform/linux/driver/WriteHistory.h"

#include <algorithm>

namespace backends {

namespace {

// The identifiers of D0 to D7, then of the vector.
constexpr char LineId[] = "!\"#$%&'(";
// The character after the last one in LineId, so it clashes with no line's identifier.
constexpr char VectorId = ')';

// Writes the digits without a terminator and returns how many there are. The remainders come out
// lowest digit first, so they are collected in digits and copied back in reverse.
std::size_t decimal(char *buffer, std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits.
    char digits[20];
    std::size_t count = 0;
    // The body runs at least once, so 0 gives "0" and not an empty number.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t n = 0;
    while (count > 0)
        buffer[n++] = digits[--count];
    return n;
}

} // namespace

std::string VcdEncoder::header(WORD port, const std::string &comment,
                               const VcdLineNames &names) const
{
    const std::string scope = "porta_" + hexText(port);
    std::string text = "$version Moradel " MORADEL_VERSION " $end\n"
                       "$comment " +
                       comment +
                       " $end\n"
                       "$timescale 1 us $end\n"
                       "$scope module " +
                       scope + " $end\n";
    for (int line = 0; line < 8; ++line)
        text +=
            std::string("$var wire 1 ") + LineId[line] + " " + names[std::size_t(line)] + " $end\n";
    // start() and change() emit vector values under the same flag, so an identifier is never used
    // without its declaration.
    if (m_withVector)
        text += std::string("$var wire 8 ") + VectorId + " dati [7:0] $end\n";
    text += "$upscope $end\n$enddefinitions $end\n";
    return text;
}

// Resets the time and the remembered value, which change() compares against. With no initial value
// m_value becomes -1, and the first change() then writes all eight lines.
std::size_t VcdEncoder::start(char *buffer, std::optional<BYTE> initial) noexcept
{
    m_time = 0;
    m_value = initial ? int(*initial) : -1;
    std::size_t n = 0;
    buffer[n++] = '#';
    buffer[n++] = '0';
    buffer[n++] = '\n';
    for (const char c : {'$', 'd', 'u', 'm', 'p', 'v', 'a', 'r', 's', '\n'})
        buffer[n++] = c;
    for (int line = 0; line < 8; ++line) {
        buffer[n++] = initial ? char('0' + ((*initial >> line) & 1)) : 'x';
        buffer[n++] = LineId[line];
        buffer[n++] = '\n';
    }
    if (m_withVector) {
        if (initial) {
            n += vector(buffer + n, *initial);
        } else {
            buffer[n++] = 'b';
            buffer[n++] = 'x';
            buffer[n++] = ' ';
            buffer[n++] = VectorId;
            buffer[n++] = '\n';
        }
    }
    for (const char c : {'$', 'e', 'n', 'd', '\n'})
        buffer[n++] = c;
    return n;
}

// Needs room for at most 58 bytes: 22 for the timestamp, 24 for the eight lines and 12 for the
// vector.
std::size_t VcdEncoder::change(char *buffer, std::uint64_t microseconds, BYTE data) noexcept
{
    // The set bits are the lines to write: from 0x05 to 0x06 the result is 0x03, so only D0 and D1
    // appear. An unknown value counts as a change on every line.
    const unsigned changed = m_value < 0 ? 0xFFu : unsigned(m_value) ^ data;
    if (changed == 0)
        return 0;
    std::size_t n = timestamp(buffer, microseconds);
    for (int line = 0; line < 8; ++line) {
        if (changed & (1u << line)) {
            buffer[n++] = char('0' + ((data >> line) & 1));
            buffer[n++] = LineId[line];
            buffer[n++] = '\n';
        }
    }
    if (m_withVector)
        n += vector(buffer + n, data);
    m_value = data;
    return n;
}

std::size_t VcdEncoder::finish(char *buffer, std::uint64_t microseconds) noexcept
{
    // A time not past the last stamp is moved one microsecond on, because timestamp() would
    // otherwise write nothing: after a change at 500, finishing at 500 gives #501.
    return timestamp(buffer, microseconds > m_time ? microseconds : m_time + 1);
}

// Returns 0 without a stamp when time has not advanced. That includes time 0, which start() has
// already written.
std::size_t VcdEncoder::timestamp(char *buffer, std::uint64_t microseconds) noexcept
{
    // Changes at the time already stamped join it.
    if (microseconds <= m_time)
        return 0;
    m_time = microseconds;
    std::size_t n = 0;
    buffer[n++] = '#';
    n += decimal(buffer + n, microseconds);
    buffer[n++] = '\n';
    return n;
}

// The highest bit goes first, so 0x05 is written as b00000101, a space and the identifier.
std::size_t VcdEncoder::vector(char *buffer, BYTE data) const noexcept
{
    std::size_t n = 0;
    buffer[n++] = 'b';
    for (int line = 7; line >= 0; --line)
        buffer[n++] = char('0' + ((data >> line) & 1));
    buffer[n++] = ' ';
    buffer[n++] = VectorId;
    buffer[n++] = '\n';
    return n;
}

std::string dumpHistory(const WriteHistory &history, WORD port, std::uint64_t now, bool withVector,
                        const VcdLineNames &names)
{
    constexpr std::uint64_t Lead = 1000;
    const std::uint64_t first = history.first();
    // An empty history has count() equal to first(), and at() would then give an entry never
    // recorded, so the present time is used instead.
    const std::uint64_t oldest = history.count() > first ? history.at(first).microseconds : now;
    // The lead is cut short near the driver's start: an oldest write at 5000 gives origin 4000,
    // one at 400 gives origin 0.
    const std::uint64_t origin = oldest - std::min(oldest, Lead);
    VcdEncoder encoder(withVector);
    std::string text =
        encoder.header(port,
                       "Moradel, porta virtuale a " + hexText(port) +
                           ": scritture registrate; tempo 0 = " + std::to_string(origin) +
                           " us dall'avvio del driver",
                       names);
    char chunk[VcdEncoder::MaxChunk];
    text.append(chunk, encoder.start(chunk, history.before()));
    for (std::uint64_t number = first; number < history.count(); ++number) {
        const WriteHistory::Entry &entry = history.at(number);
        // change() fills chunk while the arguments are evaluated, before append() copies from it.
        // A write that repeats the value adds nothing.
        text.append(chunk,
                    encoder.change(chunk, entry.microseconds - std::min(entry.microseconds, origin),
                                   entry.data));
    }
    text.append(chunk, encoder.finish(chunk, now - std::min(now, origin)));
    return text;
}

} // namespace backends
