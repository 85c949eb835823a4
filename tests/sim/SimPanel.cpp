// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/SimPanel.h"

#include "port/tavrenio.h"

namespace sim {

// Assembles the motor panel from the fake controls, the loop and a recording host, and reads the
// recorded port writes back with their times. The clock given to the host does double duty: it
// returns milliseconds for the host's own stamps and keeps the nanoseconds aside in m_writeNs,
// under the index the next write will get. The destructor closes the port layer that the
// constructor opened.
SimPanel::SimPanel()
    : panel{.ePort = ePort,
            .Edit1 = Edit1,
            .Edit2 = Edit2,
            .Edit3 = Edit3,
            .Edit4 = Edit4,
            .Edit5 = Edit5,
            .Edit6 = Edit6,
            .Edit7 = Edit7,
            .Edit8 = Edit8,
            .Edit9 = Edit9,
            .coDataType = coDataType,
            .cbDirect = cbDirect,
            .CheckBox1 = CheckBox1,
            .CheckBox2 = CheckBox2,
            .CheckBox3 = CheckBox3,
            .CheckBox4 = CheckBox4,
            .abil = abil,
            .TrackBar1 = TrackBar1,
            .BitBtn1 = BitBtn1,
            .BitBtn3 = BitBtn3,
            .BitBtn4 = BitBtn4,
            .BitBtn5 = BitBtn5,
            .BitBtn7 = BitBtn7,
            .BitBtn8 = BitBtn8,
            .BitBtn9 = BitBtn9,
            .Button2 = Button2,
            .Button3 = Button3,
            .Button4 = Button4,
            .Memo1 = Memo1,
            .Timer1 = Timer1,
            .Timer2 = Timer2,
            .Shape1 = Shape1,
            .OpenDialog1 = OpenDialog1,
            .SaveDialog1 = SaveDialog1,
            .pump = loop.pump(),
            .output = output}
    , motor(panel, host)
{
    host.clock = [this] {
        loop.noteActivity();
        // A write is stamped by the clock's last reading before it is recorded.
        const std::size_t next = host.writes.size();
        if (m_writeNs.size() <= next)
            m_writeNs.resize(next + 1);
        // Several readings before one write overwrite the same slot, so the last one stands.
        m_writeNs[next] = loop.nowNs();
        return loop.now();
    };
    // The clock is installed first, so the port layer finds the loop's time from its first
    // reading.
    tavrenio::initialization(host);
    host.clearRecord();
}

SimPanel::~SimPanel()
{
    tavrenio::finalization();
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> SimPanel::writes() const
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    for (const auto &write : host.writes)
        out.emplace_back(write.time, write.value);
    return out;
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> SimPanel::writesNs() const
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    // Relies on the clock having been read before each write, which makes m_writeNs at least as
    // long as the record.
    for (std::size_t i = 0; i < host.writes.size(); ++i)
        out.emplace_back(m_writeNs[i], host.writes[i].value);
    return out;
}

} // namespace sim
