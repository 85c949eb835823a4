#include "platform/linux/driver/VirtualPort.h"

namespace backends {

void VirtualPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    forEachByte(port, width, value, [this](WORD address, BYTE byte) {
        if (address >= m_base && address - m_base < int(RegisterCount))
            m_registers[std::size_t(address - m_base)] = byte;
    });
}

std::string VirtualPort::description() const
{
    return "Porta virtuale a " + hexText(m_base) +
           ": nessun hardware collegato, i valori scritti restano in memoria.";
}

} // namespace backends
