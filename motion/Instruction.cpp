// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Instruction.h"

#include "motion/Convert.h"

namespace motion {

namespace {

// The text after its first blank, or the whole text when it has none.
std::string afterFirstBlank(const std::string &text)
{
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}

// The text up to its first blank, or the whole text when it has none.
std::string upToFirstBlank(const std::string &text)
{
    return text.substr(0, text.find(' '));
}

} // namespace

Instruction ParseInstruction(const std::string &line)
{
    Instruction instruction;
    if (line.find("START") != std::string::npos) {
        instruction.kind = InstructionKind::Start;
        const std::string rest = afterFirstBlank(line);
        instruction.intervalText = upToFirstBlank(rest);
        instruction.delayText = afterFirstBlank(rest);
    } else if (line.find("STOP") != std::string::npos) {
        instruction.kind = InstructionKind::Stop;
        instruction.intervalText = afterFirstBlank(line);
    } else if (line.find("INVERTI") != std::string::npos) {
        instruction.kind = InstructionKind::Inverti;
    }
    return instruction;
}

std::uint32_t IntervalMilliseconds(const std::string &text)
{
    return static_cast<std::uint32_t>(StrToInt(text));
}

} // namespace motion
