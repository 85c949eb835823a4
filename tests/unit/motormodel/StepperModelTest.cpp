// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/StepperModel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using motormodel::StepperModel;

namespace {

// Feeds a stepper motor model the bytes a program would write to a port's data lines and checks
// how the rotor answers. One table fixes the field given by each coil pattern, another replays
// whole write sequences through a fresh model and compares position, distance, direction and
// jumps. The other tests check the move reported per write, the angle, and the rate and standstill
// derived from write times. Times are microsecond counts passed in by the caller, so nothing waits
// on a real clock.
TEST(StepperModel, FieldOfEveryCoilPattern)
{
    const int none = StepperModel::NoField;
    // Index: the pattern on D0 to D3 (A, B, A', B').
    const int expected[16] = {none, 0, 2, 1, 4, none, 3, 2, 6, 7, none, 0, 5, 6, 4, none};
    // Fields count half steps round an eight-part turn: A is 0, B 2, A' 4, B' 6. Opposite coils
    // cancel, so 0x07 (A, B, A') leaves B and gives 2, while 0x05 leaves nothing and gives
    // NoField.
    for (int pattern = 0; pattern < 16; ++pattern) {
        EXPECT_EQ(StepperModel::fieldOf(std::uint8_t(pattern)), expected[pattern]) << pattern;
        // D4 to D7 drive no coil.
        EXPECT_EQ(StepperModel::fieldOf(std::uint8_t(pattern | 0xF0)), expected[pattern]);
    }
}

struct Case
{
    std::string name;
    std::vector<std::uint8_t> writes; // one every 2 ms
    std::int64_t position;            // half steps
    std::uint64_t moved;
    int direction;
    std::uint64_t jumps;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Position includes the alignment, the distance moved does not: 0x03 puts the rotor at 1 without a
// move, then four two-phase writes add 2 half steps each, so position is 9 and moved is 8.
const Case cases[] = {
    {"wave forward", {0x01, 0x02, 0x04, 0x08, 0x01, 0x02, 0x04, 0x08, 0x01}, 16, 16, 1, 0},
    {"wave backward", {0x01, 0x08, 0x04, 0x02, 0x01}, -8, 8, -1, 0},
    {"two-phase forward", {0x03, 0x06, 0x0C, 0x09, 0x03}, 1 + 8, 8, 1, 0},
    {"two-phase backward", {0x03, 0x09, 0x0C, 0x06, 0x03}, 1 - 8, 8, -1, 0},
    {"half steps forward", {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09, 0x01}, 8, 8, 1, 0},
    {"half steps backward", {0x01, 0x09, 0x08, 0x0C, 0x04, 0x06, 0x02, 0x03, 0x01}, -8, 8, -1, 0},
    {"reversing", {0x01, 0x02, 0x04, 0x02, 0x01, 0x08}, -2, 10, -1, 0},
    {"other lines ignored", {0x11, 0x22, 0xF4}, 4, 4, 1, 0},
    {"three half steps at once", {0x01, 0x06}, 3, 3, 1, 0},
    // Half a turn of the field: either way is as likely, the rotor stays.
    {"wave jump", {0x01, 0x04, 0x01, 0x04}, 0, 0, 0, 2},
    {"two-phase jump", {0x03, 0x0C}, 1, 0, 0, 1},
    {"jump after the coils were off", {0x01, 0x02, 0x00, 0x08}, 2, 2, 1, 1},
    // The first field aligns the rotor wherever it stood: no move, no jump.
    {"first field aligns", {0x04}, 4, 0, 0, 0},
    {"nothing energised", {0x00, 0x00, 0xF0}, 0, 0, 0, 0},
    {"opposite coils cancel", {0x01, 0x05, 0x0F, 0x01}, 0, 0, 0, 0},
    {"held position", {0x02, 0x02, 0x02}, 2, 0, 0, 0},
};

class StepperModelCases : public testing::TestWithParam<Case>
{};

TEST_P(StepperModelCases, RotorFollowsThePattern)
{
    const Case &c = GetParam();
    StepperModel motor;
    std::uint64_t time = 0;
    for (const std::uint8_t data : c.writes) {
        motor.apply(data, time);
        time += 2000;
    }
    EXPECT_EQ(motor.position(), c.position);
    EXPECT_EQ(motor.halfStepsMoved(), c.moved);
    EXPECT_EQ(motor.lastDirection(), c.direction);
    EXPECT_EQ(motor.jumps(), c.jumps);
}

INSTANTIATE_TEST_SUITE_P(Patterns, StepperModelCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &param) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so spaces and hyphens are replaced; two names that became equal
                             // would clash.
                             std::string name = param.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(StepperModel, MovesReported)
{
    StepperModel motor;
    EXPECT_EQ(motor.apply(0x00, 0), StepperModel::Move::None);
    EXPECT_EQ(motor.apply(0x01, 1), StepperModel::Move::Aligned);
    EXPECT_EQ(motor.apply(0x03, 2), StepperModel::Move::Forward);
    EXPECT_EQ(motor.apply(0x03, 3), StepperModel::Move::None);
    EXPECT_EQ(motor.apply(0x01, 4), StepperModel::Move::Backward);
    EXPECT_EQ(motor.apply(0x04, 5), StepperModel::Move::Jump);
    EXPECT_EQ(motor.lastJumpTime(), 5u);
}

TEST(StepperModel, AngleWrapsWithinTheTurn)
{
    StepperModel motor;
    motor.apply(0x01, 0);
    EXPECT_DOUBLE_EQ(motor.angleDegrees(), 0.0);
    // Field 6 is 2 half steps behind 0 by the short way, 1.8 degrees at 0.9 each, and the angle is
    // given within 0 to 360 instead of as -1.8.
    motor.apply(0x08, 1); // one full step backward
    EXPECT_DOUBLE_EQ(motor.angleDegrees(), 360.0 - 1.8);
    motor.apply(0x09, 2);
    EXPECT_DOUBLE_EQ(motor.angleDegrees(), 360.0 - 0.9);
}

// A run at one phase every 2 ms, then the last phase held with its coils energised.
TEST(StepperModel, RatePeriodAndStandstill)
{
    struct Drive
    {
        std::vector<std::uint8_t> cycle;
        double stepsPerSecond;
    };
    const Drive drives[] = {{{0x01, 0x02, 0x04, 0x08}, 500.0},
                            {{0x03, 0x06, 0x0C, 0x09}, 500.0},
                            {{0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09}, 250.0}};
    for (const Drive &drive : drives) {
        StepperModel motor;
        std::uint64_t time = 0;
        for (int i = 0; i < 400; ++i) {
            motor.apply(drive.cycle[std::size_t(i) % drive.cycle.size()], time);
            time += 2000;
        }
        // The loop adds 2000 after its final write, so this is the time of that write. Rates count
        // full steps: a wave or two-phase write moves 2 half steps, giving 500 a second, a
        // half-step write 250.
        const std::uint64_t last = time - 2000;
        EXPECT_EQ(motor.lastPhasePeriod(), 2000u);
        EXPECT_DOUBLE_EQ(motor.stepRate(last), drive.stepsPerSecond);
        EXPECT_FALSE(motor.standing(last + 499'999));
        EXPECT_TRUE(motor.standing(last + 500'000));
        EXPECT_EQ(motor.stepRate(last + 500'000), 0.0);
        EXPECT_TRUE(motor.energised());
    }
}

TEST(StepperModel, SlowRunIsNotStanding)
{
    StepperModel motor;
    motor.apply(0x01, 0);
    // A period of 1 s stretches the standstill limit to 2 s after the last write.
    motor.apply(0x02, 1'000'000);
    motor.apply(0x04, 2'000'000);
    EXPECT_FALSE(motor.standing(3'500'000)); // within twice the period
    EXPECT_TRUE(motor.standing(4'000'000));
    motor.apply(0x00, 4'000'000);
    EXPECT_FALSE(motor.energised());
}

} // namespace
