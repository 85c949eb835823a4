// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortView.h"
#include "platform/linux/LinuxHost.h"

#include <optional>

namespace platform {

// The port view of the driver that runs on this host, on whichever back end: its recent writes
// are kept once the view asks for them, and not before.
class HostPortView : public PortView
{
public:
    // The host must outlive the view.
    explicit HostPortView(LinuxHost &host, const OutputConfig &config = {});

    void setOutputConfig(const OutputConfig &config) { m_config = config; }

    void look() override;
    // The host keeps them across driver restarts.
    void keepWrites() override;
    bool running() const override { return m_state.has_value(); }
    std::uint16_t base() const override;
    std::string_view rig() const override { return m_state ? m_state->rig : std::string_view(); }
    std::uint8_t data() const override;
    std::uint64_t now() const override;
    std::uintptr_t writesId() const override;
    std::uint64_t writeCount() const override;
    std::uint64_t firstWrite() const override;
    Write write(std::uint64_t number) const override;
    std::uint8_t dataBefore() const override;
    std::string valueChangeDump(bool withVector, const OutputConfig &config) const override;
    OutputConfig outputConfig() const override { return m_config; }

private:
    LinuxHost &m_host;
    OutputConfig m_config;
    std::optional<LinuxHost::PortState> m_state;
};

} // namespace platform
