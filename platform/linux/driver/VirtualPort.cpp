// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/VirtualPort.h"

#include "platform/PortDriverProtocol.h"

#include <cstring>
#include <optional>
#include <string>

namespace backends {

namespace {

// The direction of the stator's field for coils A, B, A', B' on D0 to D3, in eighths of the
// electrical turn; -1 when no coil carries current or opposite coils cancel.
int fieldOf(BYTE pattern)
{
    // Opposite coils subtract, leaving -1, 0 or 1 on each axis; adding 1 makes these table
    // indexes. Pattern 0x3 gives x = 1, y = 1 and direction 1; pattern 0x5 gives 0, 0 and so -1.
    const int x = (pattern & 0x1 ? 1 : 0) - (pattern & 0x4 ? 1 : 0);
    const int y = (pattern & 0x2 ? 1 : 0) - (pattern & 0x8 ? 1 : 0);
    static constexpr int Direction[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
    return Direction[x + 1][y + 1];
}

bool bit(BYTE value, int line)
{
    // A line outside 0 to 7, such as -1 for none, reads low instead of shifting by an invalid
    // amount.
    return line >= 0 && line < 8 && ((value >> line) & 1) != 0;
}

} // namespace

// Names must match exactly, case included. Null names are skipped, a repeated name leaves the
// highest line number in force, and a name not found leaves its line at -1.
VirtualDriveLines DriveLinesNamed(const std::array<const char *, 8> &names)
{
    VirtualDriveLines drive;
    for (int line = 0; line < 8; ++line) {
        const char *name = names[std::size_t(line)];
        if (name && std::strcmp(name, "STEP") == 0)
            drive.step = line;
        else if (name && std::strcmp(name, "DIR") == 0)
            drive.dir = line;
    }
    return drive;
}

// Stores the bytes first, then moves the shaft and records history once, from the data register's
// final value. Bytes that fall outside the eight registers are dropped.
void VirtualPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    bool dataWritten = false;
    // Taken before the bytes are stored, because follow() needs the old level to see a rising
    // edge.
    const BYTE before = m_registers[0];
    forEachByte(port, width, value, [this, &dataWritten](WORD address, BYTE byte) {
        if (address >= m_base && address - m_base < int(RegisterCount)) {
            m_registers[std::size_t(address - m_base)] = byte;
            dataWritten = dataWritten || address == m_base;
        }
    });
    if (!dataWritten)
        return;
    follow(before, m_registers[0]);
    // A write of the same value is recorded too: what counts is that the data register was
    // written.
    if (m_history)
        m_history->record(elapsedMicroseconds(), m_registers[0]);
}

void VirtualPort::follow(BYTE before, BYTE after) noexcept
{
    if (m_drive.step >= 0) {
        // DIR is read from the new byte, so a write that changes DIR and raises STEP together
        // counts in the new direction. Without a DIR line every step is forward.
        if (!bit(before, m_drive.step) && bit(after, m_drive.step))
            m_steps += m_drive.dir < 0 || bit(after, m_drive.dir) ? 1 : -1;
        // With a STEP line the low four bits are not read as coils.
        return;
    }
    const int field = fieldOf(BYTE(after & 0x0F));
    // With no field the rotor stays put and m_field is kept, so the next field is compared with
    // the last position held.
    if (field < 0)
        return;
    if (m_field < 0) {
        m_field = field; // the first field aligns the rotor where it is: step 0
        return;
    }
    // Adding 8 keeps the remainder from going negative: from 7 to 0 gives 1, forward, and from 0
    // to 7 gives 7, backward.
    const int ahead = (field - m_field + 8) % 8;
    if (ahead == 0 || ahead == 4)
        return; // a field opposite the rotor pulls it both ways: it stays
    // A move of 1 to 3 eighths counts as one step forward, 5 to 7 as one back, whatever its size.
    m_steps += ahead < 4 ? 1 : -1;
    m_field = field;
}

BYTE VirtualPort::status() const
{
    BYTE levels = 0;
    const auto trip = [&levels](int line, bool tripped) {
        if (line != 0 && tripped)
            levels = BYTE(levels | 1 << line);
    };
    // The limits are inclusive: a forward switch at 100 trips at step 100 and beyond, while the
    // other two trip at their position and below.
    trip(m_switches.forward.line, m_steps >= m_switches.forward.steps);
    trip(m_switches.backward.line, m_steps <= m_switches.backward.steps);
    trip(m_switches.home.line, m_steps <= m_switches.home.steps);
    trip(m_switches.emergency, m_emergency);
    return platform::portdriver::StatusImage(levels);
}

bool VirtualPort::readByte(WORD address, BYTE &value, BYTE &inputs) noexcept
{
    value = 0;
    inputs = 0;
    // An address outside the registers is no failure: it reads as 0 with no inputs.
    if (address < m_base || address - m_base >= int(RegisterCount))
        return true;
    if (address - m_base != 1) {
        value = m_registers[std::size_t(address - m_base)];
        return true;
    }
    // The status register is the machine's, whatever was written there.
    value = status();
    // inputs marks the bits that a fitted switch drives, tripped or not. For the other registers
    // it stays 0.
    for (const int line : {m_switches.forward.line, m_switches.backward.line, m_switches.home.line,
                           m_switches.emergency}) {
        if (line != 0)
            inputs = BYTE(inputs | 1 << line);
    }
    return true;
}

platform::Text VirtualPort::description() const
{
    const platform::Text port(MORADEL_TEXT("CoreTexts", "Porta virtuale a %1: nessun hardware "
                                                        "collegato, i valori scritti restano in "
                                                        "memoria."),
                              {Name(hexText(m_base))});
    if (!m_switches.any())
        return port;
    // As the driver file says them: "finecorsa avanti = S5 100, emergenza = S6".
    std::string list;
    const auto add = [&list](const char *key, int line, std::optional<std::int64_t> steps) {
        if (line == 0)
            return;
        list += list.empty() ? "" : ", ";
        list += key;
        list += " = S";
        list += std::to_string(line);
        if (steps) {
            list += ' ';
            list += std::to_string(*steps);
        }
    };
    add("finecorsa avanti", m_switches.forward.line, m_switches.forward.steps);
    add("finecorsa indietro", m_switches.backward.line, m_switches.backward.steps);
    add("home", m_switches.home.line, m_switches.home.steps);
    add("emergenza", m_switches.emergency, std::nullopt);
    //: %1 the switches as the driver file gives them.
    return platform::Text::Join(
        {port, platform::Text(MORADEL_TEXT("CoreTexts", "Interruttori della macchina: %1."),
                              {Name(list)})},
        " ");
}

// Turning it on again keeps the writes already held; turning it off discards them, and pointers
// obtained from history() are then invalid.
void VirtualPort::keepHistory(bool on)
{
    if (!on)
        m_history.reset();
    else if (!m_history)
        m_history = std::make_unique<WriteHistory>(HistoryCapacity, m_registers[0]);
}

std::uint64_t VirtualPort::elapsedMicroseconds() const
{
    const std::uint64_t now = m_system.monotonicMicroseconds();
    return now >= m_start ? now - m_start : 0;
}

} // namespace backends
