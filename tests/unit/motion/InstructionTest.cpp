// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Instruction.h"
#include "motion/Convert.h"

#include <gtest/gtest.h>

#include <optional>

using motion::InstructionKind;

// Runs a table of sequence lines through ParseInstruction and compares the kind and the two texts
// cut from each line with its row. For the Start and Stop rows the interval text then goes on to
// IntervalMilliseconds, which must give the row's number or throw EConvertError. Splitting and
// converting are separate steps, so a line may split into texts that are no numbers and fail only
// in the second.
TEST(Instruction, ClassifiesAndSplitsEveryLineOfTheTable)
{
    const InstructionKind Start = InstructionKind::Start, Stop = InstructionKind::Stop,
                          Inverti = InstructionKind::Inverti, Idle = InstructionKind::Idle;
    const struct
    {
        const char *line;
        InstructionKind kind;
        // For Start, the text from the first blank to the next one; a text with no further blank
        // serves as interval and delay both, as in "START 3000". For Stop, everything after the
        // first blank.
        const char *interval;
        const char *delay;
        std::optional<std::uint32_t> milliseconds; // none: the interval text does not convert
    } rows[] = {
        {"START 3000 20", Start, "3000", "20", 3000},
        {"START 3000", Start, "3000", "3000", 3000},
        {"START3000 20", Start, "20", "20", 20},
        {"START 3000  20", Start, "3000", " 20", 3000},
        {"START  3000 20", Start, "", "3000 20", std::nullopt},
        {"START", Start, "START", "START", std::nullopt},
        {"START 3000 20 ", Start, "3000", "20 ", 3000},
        {"STOP 500", Stop, "500", "", 500},
        {"STOP  500", Stop, " 500", "", 500},
        {"STOP", Stop, "STOP", "", std::nullopt},
        {"START STOP 100", Start, "STOP", "100", std::nullopt},
        {"INVERTI", Inverti, "", "", std::nullopt},
        {"start 3000 20", Idle, "", "", std::nullopt},
        {"", Idle, "", "", std::nullopt},
        // The first keyword found decides, wherever it stands; only what stands before the first
        // blank is dropped.
        {"INVERTI STOP 100", Stop, "STOP 100", "", std::nullopt},
        {"xINVERTIx", Inverti, "", "", std::nullopt},
        {"go STOP\t100", Stop, "STOP\t100", "", std::nullopt},
        // Intervals are 32 bits read as unsigned: a negative number is weeks long.
        {"STOP -1", Stop, "-1", "", 4294967295u},
        {"STOP $10", Stop, "$10", "", 16},
        {"START 0 5", Start, "0", "5", 0},
        {"START -2147483648 5", Start, "-2147483648", "5", 2147483648u},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        const motion::Instruction instruction = motion::ParseInstruction(row.line);
        EXPECT_EQ(instruction.kind, row.kind);
        EXPECT_EQ(instruction.intervalText, row.interval);
        EXPECT_EQ(instruction.delayText, row.delay);
        // Inverti and Idle rows expect an empty interval, which is not converted here.
        if (row.kind != Start && row.kind != Stop)
            continue;
        // Tests whether a number is present, not its value, so the 0 of "START 0 5" is still
        // compared.
        if (row.milliseconds) {
            EXPECT_EQ(motion::IntervalMilliseconds(instruction.intervalText), *row.milliseconds);
        } else {
            try {
                motion::IntervalMilliseconds(instruction.intervalText);
                // Reached only if the conversion returned instead of throwing.
                ADD_FAILURE() << "converted";
            } catch (const motion::EConvertError &error) {
                EXPECT_EQ(std::string(error.what()),
                          "'" + instruction.intervalText + "' is not a valid integer value");
            }
        }
    }
}
