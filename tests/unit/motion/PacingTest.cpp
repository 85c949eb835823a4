// SPDX-License-Identifier: GPL-3.0-or-later
// The motor's speed across nested motions, with the rig's ramp: every step's interval, and the
// acceleration that two consecutive intervals imply.
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pacing_test {

constexpr double A = 2000;     // steps/s²
constexpr double Cruise = 500; // steps/s: a delay of 2 units of 1 ms

platform::MotorConfig ramp(platform::StopMode stop = platform::StopMode::Immediate)
{
    platform::MotorConfig config;
    config.acceleration = A;
    config.deceleration = A;
    config.stop = stop;
    return config;
}

struct Rig : sim::SimPanel
{
    explicit Rig(const platform::MotorConfig &config)
    {
        Edit1.setText("01");
        Edit2.setText("02");
        Edit3.setText("04");
        Edit4.setText("08");
        Edit5.setText("2");
        Edit7.setText("2");
        loop.pausesOnGrid = true;
        motor.setMotorConfig(config);
    }
    // The times of the phases written (not the rest), in seconds, and their values.
    std::vector<double> times() const
    {
        std::vector<double> t;
        for (const auto &[ns, value] : writesNs())
            if (value != 0)
                t.push_back(double(ns) / 1e9);
        return t;
    }
    std::vector<std::uint32_t> values() const
    {
        std::vector<std::uint32_t> v;
        for (const auto &[ns, value] : writesNs())
            if (value != 0)
                v.push_back(value);
        return v;
    }
};

// Each step's speed is the inverse of its interval; between two steps the speed may change no
// faster than the limit allows (with 2% for the integration over a step), and no step is shorter
// than the cruise's.
void expectWithinTheRamp(const std::vector<double> &t, double limit, double cruise)
{
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i] - t[i - 1], 1 / cruise * 0.999) << "step " << i;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const double v1 = 1 / (t[i - 1] - t[i - 2]);
        const double v2 = 1 / (t[i] - t[i - 1]);
        const double dt = (t[i] - t[i - 2]) / 2;
        EXPECT_LE(std::abs(v2 - v1) / dt, limit * 1.02)
            << "step " << i << ": " << 1 / v1 * 1e3 << " ms then " << 1 / v2 * 1e3 << " ms";
    }
}

TEST(Pacing, ASecondPlusDuringARampedPlusGoesOnFromTheMotorsSpeed)
{
    Rig p(ramp());
    p.Edit8.setText("200");
    p.loop.at(0, [&p] { p.loop.click(p.Button3); });
    p.loop.at(250, [&p] {
        p.Edit8.setText("40");
        p.loop.click(p.Button3);
        p.Edit8.setText("200");
    });
    p.loop.runUntil(3000);
    expectWithinTheRamp(p.times(), A, Cruise);
    EXPECT_EQ(p.times().size(), 240u);
}

TEST(Pacing, APlusDuringARampedRunGoesOnFromTheMotorsSpeed)
{
    Rig p(ramp());
    p.loop.tick(p.CheckBox1);
    p.loop.at(0, [&p] { p.loop.click(p.BitBtn1); });
    p.Edit8.setText("30");
    p.loop.at(500, [&p] { p.loop.click(p.Button3); });
    p.loop.at(1500, [&p] { p.loop.click(p.BitBtn3); });
    p.loop.runUntil(2000);
    expectWithinTheRamp(p.times(), A, Cruise);
}

TEST(Pacing, AStartLineTakingOverARunningStartLineKeepsTheSpeed)
{
    const support::TempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    {
        Rig p(ramp());
        p.Memo1.setText("STOP 10\r\nSTART 500 2\r\nSTART 500 2\r\nSTOP 10\r\n");
        p.BitBtn7.setEnabled(true);
        p.loop.at(0, [&p] { p.loop.click(p.BitBtn7); });
        p.loop.runUntil(3000);
        EXPECT_EQ(p.motor.continuous().depth(), 0);
        // The second line's run turns the motor until the third line's takes over.
        EXPECT_GT(p.times().size(), 300u);
        expectWithinTheRamp(p.times(), A, Cruise);
    }
    std::filesystem::current_path(previous);
}

} // namespace pacing_test
