// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"
#include "platform/linux/driver/PortBackend.h"
#include "platform/linux/driver/WriteFailures.h"

#include "platform/linux/driver/DriverFile.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace backends {

// An FTDI USB adapter in asynchronous bit-bang mode: its eight pins are outputs, and the byte
// that reaches the data register (base) goes to them in one USB transfer. Every other byte is
// dropped, as ppdev drops what it has no register for. Pins wired to the status lines S3 to S7
// are inputs instead, read as the status register (base + 1) is.
class FtdiPort final : public PortBackend
{
public:
    // device: libftdi's description of the adapter (i:0x0403:0x6001, s:0x0403:0x6001:SERIAL).
    // inputs: the pins of S3, S4, ... (unset: not wired).
    static std::unique_ptr<FtdiPort>
    open(platform::LinuxSystem &system, const std::string &device, WORD base, DriverError &error,
         const std::vector<std::optional<std::uint32_t>> &inputs = {});
    ~FtdiPort() override;
    FtdiPort(const FtdiPort &) = delete;
    FtdiPort &operator=(const FtdiPort &) = delete;

    void write(WORD port, DWORD width, DWORD value) noexcept override;
    platform::Text description() const override;
    platform::Text failure() const override;

    WORD base() const { return m_base; }

protected:
    bool readByte(WORD address, BYTE &value, BYTE &inputs) noexcept override;

private:
    FtdiPort(platform::LinuxSystem &system, int handle, std::string device, WORD base);

    platform::LinuxSystem &m_system;
    int m_handle;
    std::string m_device;
    WORD m_base;
    WriteFailures m_failures;
    std::array<int, StatusLineCount> m_statusPins = {-1, -1, -1, -1, -1}; // -1: not wired
    BYTE m_inputPins = 0;
};

} // namespace backends
