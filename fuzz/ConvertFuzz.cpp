// SPDX-License-Identifier: GPL-3.0-or-later
// The standard integer conversion and ParseNumber against a model of the rules written apart
// from the code under test.
#include "fuzz/FuzzSupport.h"
#include "motion/Convert.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// Predicts the outcome for each input with reference(), then has compare() hold three conversions
// to it: a returned number must equal the prediction, and an EConvertError is right only where
// reference() gave nothing. Another kind of exception is not caught and ends the run. The
// hexadecimal mode is predicted by putting "$" before the same text, so one model serves both
// modes.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::int32_t> reference(std::string_view text)
{
    // Only leading spaces are skipped. A tab or a trailing space stays in the text and fails the
    // digit test below.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);

    // The sign comes before the prefix: "-$10" is -16, while "$-10" fails because "-" is no digit.
    const bool negative = startsWith(text, "-");
    if (negative || startsWith(text, "+"))
        text.remove_prefix(1);

    bool hex = true;
    if (startsWith(text, "0x") || startsWith(text, "0X"))
        text.remove_prefix(2);
    else if (startsWith(text, "$") || startsWith(text, "x") || startsWith(text, "X"))
        text.remove_prefix(1);
    else
        hex = false;

    const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (text.empty() || text.find_first_not_of(allowed) != std::string_view::npos)
        return std::nullopt;
    const auto nonZero = text.find_first_not_of('0');
    // Leading zeros must not count towards the length limit. For "000" this is empty, from_chars
    // reports an error that leaves magnitude at 0, and 0 is the right value.
    const std::string_view significant =
        nonZero == std::string_view::npos ? std::string_view() : text.substr(nonZero);
    // Ten decimal digits or eight hexadecimal ones always fit in 64 bits, so from_chars cannot
    // overflow.
    if (significant.size() > (hex ? 8u : 10u))
        return std::nullopt;

    std::uint64_t magnitude = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), magnitude,
                    hex ? 16 : 10);
    if (hex) {
        // Thirty-two bits read as a signed number; a sign in front negates them.
        const auto bits = std::uint32_t(negative ? 0u - magnitude : magnitude);
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(bits);
    }
    if (magnitude > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -std::int64_t(magnitude) : std::int64_t(magnitude));
}

template<typename Convert>
void compare(const char *what, const std::string &shown, std::optional<std::int32_t> expected,
             Convert convert)
{
    const auto detail = [&] { return std::string(what) + " of '" + fuzz::escaped(shown) + "'"; };
    try {
        const std::int32_t value = convert();
        // Must come before *expected is read: a failed check aborts.
        fuzz::check(expected.has_value(), "a text outside the rules fails", detail);
        fuzz::check(value == *expected, "the value follows the rules", [&] {
            return detail() + ": " + std::to_string(value) + " instead of " +
                   std::to_string(*expected);
        });
    } catch (const motion::EConvertError &error) {
        fuzz::check(!expected.has_value(), "a text inside the rules converts", [&] {
            return detail() + ": expected " + std::to_string(expected.value_or(0));
        });
        // what() is a C string: a NUL in the text ends the message there.
        const std::string message = "'" + shown + "' is not a valid integer value";
        fuzz::check(error.what() == std::string(message.c_str()),
                    "the message quotes the whole text",
                    [&] { return detail() + ": " + error.what(); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto expected = reference(text);
    compare("StrToInt", text, expected, [&] { return motion::StrToInt(text); });
    compare("ParseNumber(decimal)", text, expected,
            [&] { return motion::ParseNumber(text, false); });
    // The expected message quotes the text with its added "$".
    compare("ParseNumber(hex)", "$" + text, reference("$" + text),
            [&] { return motion::ParseNumber(text, true); });
    return 0;
}
