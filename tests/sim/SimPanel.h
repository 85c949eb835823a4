// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/MotorPanel.h"
#include "platform/test/TestHost.h"
#include "tests/sim/FakeControls.h"
#include "tests/sim/SimLoop.h"
#include "tests/sim/SimOutputPort.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

// The whole motor panel on the simulated loop: the controls as the window's design starts them,
// the port access layer opened on a recording test host whose clock is the loop's, and the
// panel's handlers wired. One at a time: the port access layer is a single unit.
struct SimPanel
{
    SimPanel();
    ~SimPanel();
    SimPanel(const SimPanel &) = delete;
    SimPanel &operator=(const SimPanel &) = delete;

    // (simulated time in ms, rounded down, value) of every port write, in order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes() const;
    // The same, the times in nanoseconds.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writesNs() const;
    // The rig's output, as the window sets it from the settings file.
    void setOutput(const platform::OutputConfig &config) { motor.setOutputConfig(config); }

    SimLoop loop;
    platform::test::TestHost host;
    SimOutputPort output{loop};

    FakeTextField ePort{"378", 4};
    FakeTextField Edit1{"00"};
    FakeTextField Edit2{"00"};
    FakeTextField Edit3{"00"};
    FakeTextField Edit4{"00"};
    FakeTextField Edit5{"1"};
    FakeTextField Edit6{"2"};
    FakeTextField Edit7{"100"};
    FakeTextField Edit8{"1"};
    FakeTextField Edit9{"0", 0, false};
    FakeWidthSelector coDataType;
    FakeCheckBox cbDirect;
    FakeCheckBox CheckBox1;
    FakeCheckBox CheckBox2;
    FakeCheckBox CheckBox3;
    FakeCheckBox CheckBox4;
    FakeCheckBox abil;
    FakeSlider TrackBar1{50, 0};
    FakeButton BitBtn1{false};
    FakeButton BitBtn3;
    FakeButton BitBtn4{false};
    FakeButton BitBtn5;
    FakeButton BitBtn7{false};
    FakeButton BitBtn8{false};
    FakeButton BitBtn9;
    FakeButton Button2;
    FakeButton Button3;
    FakeButton Button4;
    FakeMemo Memo1{"\r\n"};
    FakeTimer Timer1{loop, 1000};
    FakeTimer Timer2{loop, 500};
    FakeIndicator Shape1;
    FakeFileDialog OpenDialog1;
    FakeFileDialog SaveDialog1;

    motion::Panel panel;
    motion::MotorPanel motor;

private:
    // The time of each recorded write, to the nanosecond; the host's own stamps are in ms.
    std::vector<std::uint64_t> m_writeNs;
};

} // namespace sim
