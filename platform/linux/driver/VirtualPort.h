#pragma once

#include "platform/linux/driver/PortBackend.h"

#include <array>

namespace backends {

// An emulated parallel port: eight byte registers from its base address (data, status, control
// and the extended ones), holding what was last written to them. Drives no hardware.
class VirtualPort final : public PortBackend
{
public:
    static constexpr std::size_t RegisterCount = 8;
    using Registers = std::array<BYTE, RegisterCount>;

    explicit VirtualPort(WORD base)
        : m_base(base)
    {}

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    std::string description() const override;

    WORD base() const { return m_base; }
    const Registers &registers() const { return m_registers; }

private:
    WORD m_base;
    Registers m_registers = {};
};

} // namespace backends
