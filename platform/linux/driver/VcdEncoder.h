// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace backends {

// The names that a dump gives the data lines D0 to D7, in that order: each a VCD identifier,
// without blanks (platform::LineNames gives STEP, DIR and EN to a STEP/DIR driver's lines).
using VcdLineNames = std::array<const char *, 8>;
inline constexpr VcdLineNames DataLineNames = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};

// Writes a Value Change Dump of one port register: timescale 1 us, its eight lines (D0 to D7
// unless named otherwise) as 1-bit wires (what PulseView and sigrok read) and, on request, the
// register as an 8-bit vector too (which GTKWave shows as a bus; sigrok stops reading at the first
// vector value). Timestamps never go back: a write stamped earlier than the last is placed at the
// last.
//
// Apart from the header, every piece is formatted into the caller's buffer without allocating.
class VcdEncoder
{
public:
    // A timestamp, eight lines and the vector, with their line breaks.
    static constexpr std::size_t MaxChunk = 128;

    explicit VcdEncoder(bool withVector)
        : m_withVector(withVector)
    {}

    // Everything up to the end of the definitions. comment: one line about where the values
    // come from.
    std::string header(platform::WORD port, const std::string &comment,
                       const VcdLineNames &names = DataLineNames) const;
    // The values at time 0; an unknown value is dumped as x.
    std::size_t start(char *buffer, std::optional<platform::BYTE> initial) noexcept;
    // The register holds `data` from `microseconds` on; nothing when no line changes.
    std::size_t change(char *buffer, std::uint64_t microseconds, platform::BYTE data) noexcept;
    // The last timestamp, later than every change, so that the last state has a length.
    std::size_t finish(char *buffer, std::uint64_t microseconds) noexcept;

    std::uint64_t lastTime() const { return m_time; }

private:
    std::size_t timestamp(char *buffer, std::uint64_t microseconds) noexcept;
    std::size_t vector(char *buffer, platform::BYTE data) const noexcept;

    bool m_withVector;
    std::uint64_t m_time = 0;
    int m_value = -1; // -1: unknown
};

class WriteHistory;

// A whole dump of the writes that `history` holds, ending at `now` (both in the history's time).
// Time 0 of the dump lies a millisecond before the oldest write held, so that the values before
// it show; the comment says where that lies.
std::string dumpHistory(const WriteHistory &history, platform::WORD port, std::uint64_t now,
                        bool withVector, const VcdLineNames &names = DataLineNames);

} // namespace backends
