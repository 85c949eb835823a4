// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace motormodel {

// A unipolar stepper motor of 200 steps per turn on the port's data lines: coils A, B, A', B' on
// D0 to D3. The coils that carry current set the direction of the stator's field, in eighths of
// the electrical turn (half steps, 0.9° of the shaft); the rotor follows the field the shortest
// way. A field that turns by half the electrical turn pulls the rotor equally both ways: the
// rotor stays where it is and the write is counted as a jump. With no field (the coils off, or
// opposite coils cancelling) the rotor is free: the move that ends such a rest starts anew, so
// that a phase written right after the rest (as a stop does on its way out) measures no period
// and no rate. Times are microseconds on any clock that never goes back.
class StepperModel
{
public:
    static constexpr int StepsPerTurn = 200;
    static constexpr int HalfStepsPerTurn = 2 * StepsPerTurn;
    static constexpr int NoField = -1;

    // The field of a coil pattern (D0 to D3; the other bits are not coils): A 0, A+B 1, B 2,
    // B+A' 3, A' 4, A'+B' 5, B' 6, B'+A 7; NoField when no coil carries current or opposite
    // coils cancel.
    static int fieldOf(std::uint8_t pattern);

    enum class Move { None, Aligned, Forward, Backward, Jump };

    // A write puts `data` on the lines at `microseconds`. The first field aligns the rotor,
    // wherever it stood.
    Move apply(std::uint8_t data, std::uint64_t microseconds);

    // The rotor from the place where the first field aligned it, in half steps; forward is the
    // way of A, B, A', B'.
    std::int64_t position() const { return m_position; }
    // The rotor's angle within the turn, 0 to 359.1 degrees.
    double angleDegrees() const;
    // Half steps moved either way since the start.
    std::uint64_t halfStepsMoved() const { return m_moved; }
    // +1 forward, -1 backward, 0 before the first move.
    int lastDirection() const { return m_direction; }
    std::uint8_t coils() const { return m_coils; }
    int field() const { return fieldOf(m_coils); }
    bool energised() const { return m_coils != 0; }
    // Whether a field holds the rotor.
    bool held() const { return field() != NoField; }
    std::uint64_t jumps() const { return m_jumps; }
    // When the last jump happened; meaningful while jumps() > 0.
    std::uint64_t lastJumpTime() const { return m_lastJump; }
    // The time between the last two changes of the field with no rest between them; 0 before
    // the second.
    std::uint64_t lastPhasePeriod() const { return m_period; }

    // The counts (half steps moved, jumps) start again from 0; the rotor stays where it is.
    void resetCounts();

    // Whether the field has not changed for a while (at least half a second, and twice the last
    // phase period up to five seconds), so that the rotor stands.
    bool standing(std::uint64_t now) const;
    // Full steps per second over the moves of the last second; 0 while the rotor stands.
    double stepRate(std::uint64_t now) const;

private:
    struct Recent
    {
        std::uint64_t time = 0;
        int halfSteps = 0;
    };
    static constexpr std::size_t RecentCount = 64;

    std::uint8_t m_coils = 0;
    bool m_aligned = false;
    bool m_changed = false; // the field has changed at least once
    bool m_rested = false;  // no field since the last change of the field
    std::int64_t m_position = 0;
    std::uint64_t m_moved = 0;
    int m_direction = 0;
    std::uint64_t m_jumps = 0;
    std::uint64_t m_lastJump = 0;
    std::uint64_t m_lastChange = 0;
    std::uint64_t m_period = 0;
    std::array<Recent, RecentCount> m_recent = {};
    std::size_t m_recentCount = 0; // moves recorded, the newest at (m_recentCount - 1) % size
};

} // namespace motormodel
