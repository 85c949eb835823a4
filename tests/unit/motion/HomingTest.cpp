// SPDX-License-Identifier: GPL-3.0-or-later
// "Cerca home" on the simulated loop: towards the switch, back off until it is released, the
// position 0 there; a limit switch, the emergency stop, a travel without home, and no switch.
#include "tests/sim/SimInputs.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace homing_test {

using testing::ElementsAre;
using testing::IsEmpty;

struct Rig
{
    sim::SimPanel p;
    sim::SimInputs machine{p.motor};
    platform::InputConfig config = sim::SimInputs::config();

    explicit Rig(bool ramp = false)
    {
        p.Edit1.setText("01");
        p.Edit2.setText("02");
        p.Edit3.setText("04");
        p.Edit4.setText("08");
        if (ramp) {
            platform::MotorConfig motor;
            motor.acceleration = 500;
            motor.deceleration = 500;
            motor.startSpeed = 20;
            p.motor.setMotorConfig(motor);
        }
    }
    // Seeks home at 0 ms, the switch `home` steps behind (or ahead of) where the motor stands.
    void seek()
    {
        machine.attach(config);
        p.loop.at(0, [this] { p.motor.homing().seekHome(); });
        p.loop.runUntil(60'000);
    }
    // The steps written, forward positive, as the position counted them since the start.
    std::int64_t travelled(std::int64_t before) const
    {
        return p.motor.inputs().position() - before;
    }
};

// Found at every distance, from either side, with or without the ramp: the motor stops on the
// switch, backs off until it is released, and that is 0.
TEST(Homing, FindsTheSwitchAndBacksOffUntilItIsReleased)
{
    for (const bool ramp : {false, true}) {
        for (const bool forward : {false, true}) {
            for (const std::int64_t distance : {0, 1, 7, 60}) {
                SCOPED_TRACE(testing::Message()
                             << (ramp ? "ramped, " : "") << (forward ? "avanti, " : "indietro, ")
                             << distance);
                Rig rig(ramp);
                rig.config.homeForward = forward;
                rig.config.backwardLimit = {};
                rig.config.forwardLimit = {};
                std::int64_t lastWritten = 0;
                // The switch is on the homing's side, `distance` steps away; it reads its line
                // from the counted position, which homing sets to 0 at the end.
                struct Home final : motion::InputLines
                {
                    motion::MotorPanel &panel;
                    bool forward;
                    std::int64_t distance;
                    std::int64_t &last;
                    Home(motion::MotorPanel &m, bool f, std::int64_t d, std::int64_t &l)
                        : panel(m)
                        , forward(f)
                        , distance(d)
                        , last(l)
                    {}
                    std::optional<std::uint8_t> read() override
                    {
                        last = panel.inputs().position();
                        const bool on = forward ? last >= distance : last <= -distance;
                        return on ? std::uint8_t(1u << 3) : std::uint8_t(0);
                    }
                } home(rig.p.motor, forward, distance, lastWritten);
                rig.p.motor.setInputConfig(rig.config);
                rig.p.motor.setInputLines(&home);
                EXPECT_TRUE(rig.p.motor.inputs().positionUncertain());
                rig.p.loop.at(0, [&rig] { rig.p.motor.homing().seekHome(); });
                rig.p.loop.runUntil(60'000);
                EXPECT_THAT(rig.p.loop.errors, IsEmpty());
                // Released one step short of the switch, going back.
                EXPECT_EQ(lastWritten, forward ? distance - 1 : 1 - distance);
                EXPECT_EQ(rig.p.motor.inputs().position(), 0);
                EXPECT_FALSE(rig.p.motor.inputs().positionUncertain());
                EXPECT_FALSE(rig.p.motor.homing().seeking());
                EXPECT_FALSE(rig.p.host.writes.empty());
            }
        }
    }
}

struct Failure
{
    const char *name;
    std::function<void(Rig &)> set;
    const char *box;
    std::int64_t position; // where the motor was left, counted from the start
};

// Every way a homing fails ends it with the rest and one box, the position uncertain.
TEST(Homing, AFailureEndsItWithTheRestAndOneBox)
{
    const Failure failures[] = {
        {"the backward limit first",
         [](Rig &r) {
             r.machine.backwardAt = 12;
             r.machine.homeAt = -40;
         },
         "Finecorsa indietro: motore fermato", -12},
        {"no home within the travel",
         [](Rig &r) {
             r.config.homeTravel = 20;
             r.machine.homeAt = -40;
         },
         "Home non trovata in 20 passi: motore fermato", -20},
        {"a switch that stays active",
         [](Rig &r) {
             r.config.homeBackoff = 3;
             r.machine.homeAt = sim::SimInputs::Never;
         },
         "Home non rilasciata in 3 passi: motore fermato", 3},
        {"the emergency stop",
         [](Rig &r) {
             r.machine.homeAt = -400;
             r.p.loop.at(500, [&r] { r.machine.emergency = true; });
         },
         "Emergenza: motore fermato", -50},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.name);
        Rig rig;
        failure.set(rig);
        rig.seek();
        EXPECT_THAT(rig.p.loop.errors, ElementsAre(failure.box));
        EXPECT_EQ(rig.p.motor.inputs().position(), failure.position);
        EXPECT_TRUE(rig.p.motor.inputs().positionUncertain());
        ASSERT_FALSE(rig.p.host.writes.empty());
        EXPECT_EQ(rig.p.host.writes.back().value, 0u);
    }
}

TEST(Homing, WithoutAHomeSwitchItMovesNothing)
{
    Rig rig;
    rig.config.home = {};
    rig.seek();
    EXPECT_THAT(rig.p.loop.errors, ElementsAre("Nessun interruttore di home in [Ingressi]"));
    EXPECT_THAT(rig.p.host.writes, IsEmpty());
}

} // namespace homing_test
