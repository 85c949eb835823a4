// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/HostPortView.h"

#include "platform/linux/driver/VcdEncoder.h"
#include "platform/linux/driver/WriteHistory.h"

namespace platform {

HostPortView::HostPortView(LinuxHost &host, const OutputConfig &config)
    : m_host(host)
    , m_config(config)
{
    // Takes the first snapshot, so the accessors have a state to read, if the host gives one,
    // without a call to look().
    look();
}

void HostPortView::keepWrites()
{
    m_host.keepWriteHistory(true);
    // The state held so far was taken before the host was told to keep its writes, so it is
    // fetched again to pick up the history.
    look();
}

void HostPortView::look()
{
    // The accessors read this snapshot, so base, data and time belong to one moment and stand
    // still until the next look. With no state they give 0.
    m_state = m_host.portState();
}

std::uint16_t HostPortView::base() const
{
    return m_state ? m_state->base : 0;
}

std::uint8_t HostPortView::data() const
{
    return m_state ? m_state->registers[0] : 0;
}

std::uint64_t HostPortView::now() const
{
    return m_state ? m_state->now : 0;
}

std::uintptr_t HostPortView::writesId() const
{
    // The address of the history serves as its identity and is not meant to be followed; 0 means
    // there is none.
    return m_state ? reinterpret_cast<std::uintptr_t>(m_state->history) : 0;
}

std::uint64_t HostPortView::writeCount() const
{
    return m_state && m_state->history ? m_state->history->count() : 0;
}

std::uint64_t HostPortView::firstWrite() const
{
    return m_state && m_state->history ? m_state->history->first() : 0;
}

PortView::Write HostPortView::write(std::uint64_t number) const
{
    // Without a history any number gives an empty write; otherwise it is passed on as it is,
    // counted as the history counts.
    if (!m_state || !m_state->history)
        return {};
    const backends::WriteHistory::Entry &entry = m_state->history->at(number);
    return {entry.microseconds, entry.data};
}

std::uint8_t HostPortView::dataBefore() const
{
    return m_state && m_state->history ? m_state->history->before() : 0;
}

std::string HostPortView::valueChangeDump(bool withVector, const OutputConfig &config) const
{
    if (!m_state || !m_state->history)
        return {};
    // The line names come from the configuration passed in, not from the one this view was built
    // with.
    return backends::dumpHistory(*m_state->history, m_state->base, m_state->now, withVector,
                                 LineNames(config));
}

} // namespace platform
