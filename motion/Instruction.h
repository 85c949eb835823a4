// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace motion {

enum class InstructionKind { Start, Stop, Inverti, Idle };

// One line of the sequence, taken apart. The texts are not converted here: an interval goes
// through the standard integer conversion when the line executes, a delay goes into Edit7 as it
// stands.
struct Instruction
{
    InstructionKind kind = InstructionKind::Idle;
    // START: the interval; STOP: the number. Empty for the other kinds.
    std::string intervalText;
    // START only.
    std::string delayText;
};

// The first of "START", "STOP", "INVERTI" that the line contains decides its kind, case and
// all. Only the blank (32) separates: whatever stands before the line's first blank is dropped,
// the next word is the interval, and what follows the blank after it is the delay; where a blank
// is missing the whole text stands in.
Instruction ParseInstruction(const std::string &line);

// An interval text as the milliseconds of a timer: the standard conversion, its 32 bits read as
// unsigned (a negative number is an interval of weeks). Throws EConvertError.
std::uint32_t IntervalMilliseconds(const std::string &text);

} // namespace motion
