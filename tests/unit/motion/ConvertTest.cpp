// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using motion::EConvertError;
using motion::ParseNumber;

namespace {

// Checks the conversion of text to a signed 32-bit number against a table of accepted and refused
// inputs. One loop takes the rows in order: a row with a value must convert to exactly that value,
// and a row without one must throw EConvertError with the exact message. The rows share no state,
// so a new case needs only a new row.
struct Case
{
    std::string text;
    // When true, the text converts as if "$" stood before it: "378" gives 3*256 + 7*16 + 8 = 888,
    // and a prefix or sign of its own makes it fail.
    bool hex;
    std::optional<std::int32_t> value; // none: the conversion fails
};

// Decimal text is held to the signed range, but hexadecimal may fill all 32 bits: "$80000000" is
// already INT32_MIN, and negating it wraps to the same value. Leading zeros don't count towards
// the width.
const Case cases[] = {
    // decimal, and its range
    {"0", false, 0},
    {"2147483647", false, 2147483647},
    {"-2147483648", false, INT32_MIN},
    {"2147483648", false, std::nullopt},
    {"-2147483649", false, std::nullopt},
    {"99999999999999999999", false, std::nullopt},
    {"000000000000002147483647", false, 2147483647},
    // leading spaces only; nothing after the digits
    {"   20", false, 20},
    {"5 ", false, std::nullopt},
    {"\t5", false, std::nullopt},
    {"", false, std::nullopt},
    {" ", false, std::nullopt},
    // one sign
    {"+20", false, 20},
    {"-5", false, -5},
    {"- 5", false, std::nullopt},
    {"+-5", false, std::nullopt},
    {"-", false, std::nullopt},
    // hexadecimal prefixes
    {"$14", false, 20},
    {"x14", false, 20},
    {"X14", false, 20},
    {"0x14", false, 20},
    {"0X1f", false, 31},
    {"$", false, std::nullopt},
    {"x", false, std::nullopt},
    {"0x", false, std::nullopt},
    {"1e3", false, std::nullopt},
    {"0x 1", false, std::nullopt},
    // 32 bits read as signed; a sign negates
    {"$7FFFFFFF", false, 2147483647},
    {"$80000000", false, INT32_MIN},
    {"-$1", false, -1},
    {"-$80000000", false, INT32_MIN},
    {"-0x10", false, -16},
    // the hexadecimal fields
    {"378", true, 888},
    {"0378", true, 888},
    {"ff", true, 255},
    {"0c", true, 12},
    {"FFFFFFFF", true, -1},
    {"00000000FFFFFFFF", true, -1},
    {"1FFFFFFFF", true, std::nullopt},
    {"", true, std::nullopt},
    {" 378", true, std::nullopt},
    {"378 ", true, std::nullopt},
    {"37G", true, std::nullopt},
    {"-1", true, std::nullopt},
    {"0x1", true, std::nullopt},
    {"$1", true, std::nullopt},
};

} // namespace

TEST(Convert, CasesAndMessages)
{
    for (const Case &c : cases) {
        SCOPED_TRACE((c.hex ? "hex '" : "decimal '") + c.text + "'");
        if (c.value) {
            // An unexpected throw here leaves the loop, so the later rows don't run.
            EXPECT_EQ(ParseNumber(c.text, c.hex), *c.value);
            continue;
        }
        try {
            ParseNumber(c.text, c.hex);
            // Reached only when nothing was thrown; without it a wrongly accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "converted";
        } catch (const EConvertError &error) {
            // The whole converted text, "$" included for a hexadecimal field.
            EXPECT_EQ(error.what(),
                      "'" + (c.hex ? "$" + c.text : c.text) + "' is not a valid integer value");
        }
    }
}
