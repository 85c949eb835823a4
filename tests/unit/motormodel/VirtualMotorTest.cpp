// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/VirtualMotor.h"
#include "platform/PortView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using motormodel::VirtualMotor;

namespace {

constexpr std::uint8_t Wave[] = {0x01, 0x02, 0x04, 0x08};
constexpr std::uint8_t Walk[] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};

// The time (s) of step k of a move of `steps` from rest to rest at `a`, cruising at `target`.
double moveTime(double a, double target, double steps, double k)
{
    const double half = std::min(target * target / (2 * a), steps / 2);
    const double peak = std::sqrt(2 * a * half);
    if (k <= half)
        return std::sqrt(2 * k / a);
    if (k <= steps - half)
        return peak / a + (k - half) / peak;
    return 2 * peak / a + (steps - 2 * half) / peak - std::sqrt(2 * (steps - k) / a);
}

// A ramped move as the panel writes it: its first phase at once, from wherever the phases were;
// the others each a little after its deadline, as a loop wakes up.
void rampedMove(VirtualMotor &motor, std::uint64_t start, int steps, int &phase)
{
    for (int k = 0; k < steps; ++k) {
        phase = (phase + 1) % 4;
        const std::uint64_t late = k > 0 ? std::uint64_t(k * 7919 % 150) : 0;
        motor.apply(Wave[phase],
                    start + late +
                        std::uint64_t(std::llround(moveTime(1000, 500, steps, k) * 1e6)));
    }
}

// The first "+" after start-up: the port at rest, its first write the move's first step. A ramp
// at half the acceleration limit loses nothing, whether or not a step came before.
TEST(VirtualMotor, AStartFromThePortAtRestIsItsFirstStep)
{
    for (const bool stepFirst : {false, true}) {
        VirtualMotor motor;
        motor.setLimits(std::nullopt, 2000);
        int phase = -1;
        std::uint64_t t = 2'000'000;
        if (stepFirst) {
            rampedMove(motor, t, 1, phase);
            t += 3'000'000;
        }
        rampedMove(motor, t, 1000, phase);
        EXPECT_EQ(motor.lostSteps().lost(), 0u) << stepFirst;
        EXPECT_EQ(motor.figures(t).reason.cause, motormodel::LostSteps::Cause::None);
    }
}

// "&STOP" writes the rest inside the pause, and the run writes one more phase on its way out, a
// few microseconds later; "Azzera porta" writes the rest long after. Neither is a phase of the
// run: the period and the rate stay the run's.
TEST(VirtualMotor, TheStopsWritesAreNoPhaseOfTheRun)
{
    platform::OutputConfig halves;
    halves.mode = platform::OutputMode::HalfSteps;
    for (const std::uint64_t stopAt : {1u, 300u, 1'200u}) {
        VirtualMotor motor;
        motor.setOutputConfig(halves);
        std::uint64_t t = 1'000'000;
        int k = 0;
        for (; k < 400; ++k)
            motor.apply(Walk[k % 8], t += 1'250); // 800 half steps/s
        motor.apply(0x00, t + stopAt);
        motor.apply(Walk[k % 8], t + stopAt + 17);
        VirtualMotor::Figures f = motor.figures(t + stopAt + 20);
        EXPECT_EQ(f.period, 1'250u) << stopAt;
        EXPECT_NEAR(f.rate, 800.0, 0.5) << stopAt;
        EXPECT_EQ(f.direction, VirtualMotor::Direction::Forward);
        EXPECT_EQ(f.steps, 400.0);
        t += 60'000'000;
        motor.apply(0x00, t);
        f = motor.figures(t + 10);
        EXPECT_EQ(f.period, 1'250u) << stopAt;
        EXPECT_EQ(f.rate, 0.0);
        EXPECT_EQ(f.direction, VirtualMotor::Direction::Standing);
        EXPECT_EQ(f.note, VirtualMotor::Note::CoilsFree);
    }

    // The same with a STEP/DIR driver that the rest disables.
    platform::OutputConfig driver;
    driver.mode = platform::OutputMode::StepDir;
    driver.lines = {0, 1, 2, true};
    VirtualMotor motor;
    motor.setOutputConfig(driver);
    std::uint64_t t = 1'000'000;
    for (int k = 0; k < 400; ++k) {
        motor.apply(0x02, t += 1'995);
        motor.apply(0x03, t += 5);
    }
    motor.apply(0x06, t + 300); // disabled
    motor.apply(0x02, t + 310);
    motor.apply(0x03, t + 317);
    const VirtualMotor::Figures f = motor.figures(t + 320);
    EXPECT_EQ(f.period, 2'000u);
    EXPECT_NEAR(f.rate, 500.0, 0.5);
    EXPECT_EQ(f.steps, 401.0);
}

// The reason a step was lost stays beside the count through the stop and the port's rest, until
// the counts are reset; the reset keeps the shaft where it stands.
TEST(VirtualMotor, TheReasonStaysUntilTheCountsAreReset)
{
    for (const bool driver : {false, true}) {
        platform::OutputConfig config;
        if (driver) {
            config.mode = platform::OutputMode::StepDir;
            config.lines = {0, 1, 2, true};
        }
        VirtualMotor motor;
        motor.setOutputConfig(config);
        motor.setLimits(300, 2000);
        std::uint64_t t = 1'000'000;
        for (int k = 0; k < 40; ++k) {
            if (driver) {
                motor.apply(0x02, t += 1'995);
                motor.apply(0x03, t += 5);
            } else {
                motor.apply(Wave[k % 4], t += 2'000);
            }
        }
        const double shaft = motor.shaftDegrees();
        ASSERT_GT(motor.lostSteps().lost(), 30u);
        motor.apply(driver ? 0x04 : 0x00, t += 100); // the rest: "Azzera porta"
        t += 5'000'000;
        VirtualMotor::Figures f = motor.figures(t);
        EXPECT_EQ(f.reason.cause, motormodel::LostSteps::Cause::PullIn) << driver;
        EXPECT_EQ(f.lost, motor.lostSteps().lost());
        motor.resetCounts();
        f = motor.figures(t);
        EXPECT_EQ(f.lost, 0u);
        EXPECT_EQ(f.steps, 0.0);
        EXPECT_EQ(f.reason.cause, motormodel::LostSteps::Cause::None);
        EXPECT_EQ(motor.shaftDegrees(), shaft);
    }
}

// A port view holding writes in a ring of its own, as a host's would.
class RingView : public platform::PortView
{
public:
    void add(std::uint64_t microseconds, std::uint8_t data)
    {
        if (m_writes.size() == Capacity) {
            m_before = m_writes.front().data;
            m_writes.erase(m_writes.begin());
            ++m_first;
        }
        m_writes.push_back({microseconds, data});
        m_now = microseconds;
    }
    void restart(std::uintptr_t id)
    {
        m_id = id;
        m_writes.clear();
        m_first = 0;
    }

    void look() override {}
    bool running() const override { return true; }
    std::uint16_t base() const override { return 0x378; }
    std::uint8_t data() const override { return m_writes.empty() ? 0 : m_writes.back().data; }
    std::uint64_t now() const override { return m_now; }
    std::uintptr_t writesId() const override { return m_id; }
    std::uint64_t writeCount() const override { return m_first + m_writes.size(); }
    std::uint64_t firstWrite() const override { return m_first; }
    Write write(std::uint64_t number) const override { return m_writes[number - m_first]; }
    std::uint8_t dataBefore() const override { return m_before; }
    std::string valueChangeDump(bool, const platform::OutputConfig &) const override { return {}; }
    platform::OutputConfig outputConfig() const override { return {}; }

    static constexpr std::size_t Capacity = 16;

private:
    std::vector<Write> m_writes;
    std::uint64_t m_first = 0;
    std::uintptr_t m_id = 1;
    std::uint8_t m_before = 0;
    std::uint64_t m_now = 0;
};

// Each write read once; those the port no longer held counted as missed; a record started anew
// read from its start.
TEST(VirtualMotor, FollowsThePortView)
{
    RingView port;
    VirtualMotor motor;
    std::uint64_t t = 1'000;
    for (int k = 0; k < 9; ++k)
        port.add(t += 2'000, Wave[k % 4]);
    motor.follow(port);
    motor.follow(port);
    EXPECT_EQ(motor.figures(t).steps, 8.0);
    for (int k = 9; k < 9 + 20; ++k)
        port.add(t += 2'000, Wave[k % 4]);
    motor.follow(port);
    EXPECT_EQ(motor.missed(), 4u);
    EXPECT_EQ(motor.figures(t).steps, 8.0 + 16.0);
    port.restart(2);
    port.add(t += 2'000, 0x02);
    port.add(t += 2'000, 0x04);
    motor.follow(port);
    EXPECT_EQ(motor.figures(t).steps, 8.0 + 16.0 + 2.0);
}

} // namespace
