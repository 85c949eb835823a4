// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <gtest/gtest.h>

using platform::Text;
using platform::TextArg;

namespace {

// An argument's own text is not scanned for placeholders: the "%1" inside the first case's name
// comes out unchanged.
TEST(Text, FillsEveryPlaceholderInOnePassAndKeepsArgumentsAsTheyAre)
{
    struct Case
    {
        Text text;
        std::string italian;
    };
    // The explicit length of 6 keeps the NUL and the two characters after it; without it the
    // string would end at "250".
    const std::string nul("250\0xx", 6);
    // Also covered: arguments out of order, %n filled from the count 3, a bare "%" and a "%3" with
    // no argument left as written, and a nested Text filled with its own arguments.
    const Case cases[] = {
        {Text(MORADEL_TEXT("T", "File %1 mancante"), {TextArg::Name("a. Traccia in %1 \"b\"")}),
         "File a. Traccia in %1 \"b\" mancante"},
        {Text(MORADEL_TEXT("T", "%2 e %1"), {TextArg::Name("x"), TextArg::Name("y")}), "y e x"},
        {Text(MORADEL_TEXT("T", "valore %1"), {TextArg::Name(nul)}), "valore " + nul},
        {Text(MORADEL_TEXT("T", "%n scritture %1"), {TextArg::Name("al chip")}, 3),
         "3 scritture al chip"},
        {Text(MORADEL_TEXT("T", "100% di %1 e %3"), {TextArg::Name("a")}), "100% di a e %3"},
        {Text(MORADEL_TEXT("T", "non %1"),
              {TextArg::Of(Text(MORADEL_TEXT("T", "permesso %1"), {TextArg::Name("negato")}))}),
         "non permesso negato"},
        {Text::Verbatim("a %1 b"), "a %1 b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text.italian(), c.italian) << c.italian;
}

TEST(Text, JoinKeepsEveryPartInOrderEvenPastNine)
{
    std::vector<Text> lines;
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        lines.push_back(Text(MORADEL_TEXT("T", "riga %1"), {TextArg::Name(std::to_string(i))}));
        // The separator goes before each line but the first, so none trails: "riga 0\nriga 1" and
        // so on up to "riga 11".
        expected += (i ? "\n" : "") + std::string("riga ") + std::to_string(i);
    }
    const Text joined = Text::Join(lines, "\n");
    EXPECT_EQ(joined.italian(), expected);
    // The result is not translatable, although each part was built from a MORADEL_TEXT.
    EXPECT_FALSE(joined.translatable());
}

TEST(Text, AnErrorKeepsItsItalianWhatAndItsWholeText)
{
    const std::string nul("a\0b", 3);
    const platform::TextError error(Text(MORADEL_TEXT("T", "chiave %1"), {TextArg::Name(nul)}));
    // This comparison stops at the first NUL, so the "b" after it can only be checked through
    // text().
    EXPECT_STREQ(error.what(), "chiave a");
    EXPECT_EQ(error.text().italian(), "chiave " + nul);
}

} // namespace
