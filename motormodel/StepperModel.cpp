// SPDX-License-Identifier: GPL-3.0-or-later
#include "motormodel/StepperModel.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace motormodel {

int StepperModel::fieldOf(std::uint8_t pattern)
{
    // Each coil pulls along its own axis: A +x, B +y, A' -x, B' -y.
    const int x = (pattern & 0x1 ? 1 : 0) - (pattern & 0x4 ? 1 : 0);
    const int y = (pattern & 0x2 ? 1 : 0) - (pattern & 0x8 ? 1 : 0);
    static constexpr int Direction[3][3] = {
        // y = -1, 0, +1
        {5, 4, 3},       // x = -1
        {6, NoField, 2}, // x = 0
        {7, 0, 1},       // x = +1
    };
    return Direction[x + 1][y + 1];
}

StepperModel::Move StepperModel::apply(std::uint8_t data, std::uint64_t microseconds)
{
    const auto coils = std::uint8_t(data & 0x0F);
    if (coils == m_coils)
        return Move::None;
    m_coils = coils;

    const int field = fieldOf(coils);
    if (field == NoField) {
        m_rested = true;
        return Move::None;
    }
    // The field changes: a phase, timed from the one before unless a rest came between.
    const bool fromRest = std::exchange(m_rested, false);
    const auto changed = [&] {
        if (m_changed && !fromRest)
            m_period = microseconds - std::min(microseconds, m_lastChange);
        m_changed = true;
        m_lastChange = microseconds;
    };
    if (!m_aligned) {
        m_aligned = true;
        m_position = field;
        changed();
        return Move::Aligned;
    }
    const int rotor = int(((m_position % 8) + 8) % 8);
    const int ahead = (field - rotor + 8) % 8;
    if (ahead == 0) {
        // Back where it held the rotor before the rest: the next phase is timed from here.
        if (fromRest)
            changed();
        return Move::None;
    }
    changed();
    if (ahead == 4) {
        ++m_jumps;
        m_lastJump = microseconds;
        return Move::Jump;
    }
    const int halfSteps = ahead < 4 ? ahead : ahead - 8;
    m_position += halfSteps;
    m_moved += std::uint64_t(halfSteps < 0 ? -halfSteps : halfSteps);
    m_direction = halfSteps > 0 ? 1 : -1;
    // A move out of a rest is no measure of the rate the moves before it ran at.
    if (!fromRest) {
        m_recent[m_recentCount % RecentCount] = {microseconds, halfSteps};
        ++m_recentCount;
    }
    return halfSteps > 0 ? Move::Forward : Move::Backward;
}

void StepperModel::resetCounts()
{
    m_moved = 0;
    m_jumps = 0;
}

double StepperModel::angleDegrees() const
{
    const std::int64_t inTurn =
        ((m_position % HalfStepsPerTurn) + HalfStepsPerTurn) % HalfStepsPerTurn;
    return double(inTurn) * 360.0 / HalfStepsPerTurn;
}

bool StepperModel::standing(std::uint64_t now) const
{
    constexpr std::uint64_t Least = 500'000;
    constexpr std::uint64_t Most = 5'000'000;
    const std::uint64_t quiet = std::clamp(2 * m_period, Least, Most);
    return !m_changed || now - std::min(now, m_lastChange) >= quiet;
}

double StepperModel::stepRate(std::uint64_t now) const
{
    if (standing(now))
        return 0;
    // The moves of the last second, newest first; the rate is what they covered after the oldest.
    const std::size_t held = std::min(m_recentCount, RecentCount);
    std::uint64_t oldest = 0;
    std::uint64_t newest = 0;
    std::uint64_t covered = 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < held; ++i) {
        const Recent &move = m_recent[(m_recentCount - 1 - i) % RecentCount];
        if (now - std::min(now, move.time) > 1'000'000)
            break;
        if (used == 0)
            newest = move.time;
        else
            covered +=
                std::uint64_t(std::abs(m_recent[(m_recentCount - i) % RecentCount].halfSteps));
        oldest = move.time;
        ++used;
    }
    if (used < 2 || newest <= oldest)
        return 0;
    return double(covered) / 2.0 / (double(newest - oldest) / 1e6);
}

} // namespace motormodel
