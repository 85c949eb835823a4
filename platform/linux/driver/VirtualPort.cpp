// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/VirtualPort.h"

namespace backends {

void VirtualPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    bool dataWritten = false;
    forEachByte(port, width, value, [this, &dataWritten](WORD address, BYTE byte) {
        if (address >= m_base && address - m_base < int(RegisterCount)) {
            m_registers[std::size_t(address - m_base)] = byte;
            dataWritten = dataWritten || address == m_base;
        }
    });
    if (dataWritten && m_history)
        m_history->record(elapsedMicroseconds(), m_registers[0]);
}

platform::Text VirtualPort::description() const
{
    return platform::Text(MORADEL_TEXT("CoreTexts", "Porta virtuale a %1: nessun hardware "
                                                    "collegato, i valori scritti restano in "
                                                    "memoria."),
                          {Name(hexText(m_base))});
}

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
