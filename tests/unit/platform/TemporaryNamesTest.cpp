// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TemporaryNames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>

using namespace platform;

namespace {

// Whether every character of `text` is whole: a lead byte followed by as many continuation bytes
// as it announces.
bool wholeCharacters(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

// A name too long for the temporary's ending keeps as much of itself as fits, cut between
// characters of two, three and four bytes wherever the limit falls, and the temporary is still
// known as one of its own.
TEST(TemporaryNames, ALongNameIsCutBetweenCharactersAndStillKnown)
{
    for (const std::string_view character : {"\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"}) {
        for (const std::string_view before : {"", "a", "ab", "abc"}) {
            std::string name(before);
            while (name.size() < 300)
                name += character;
            name += ".txt";
            for (std::size_t longest = 44; longest <= 255; ++longest) {
                SCOPED_TRACE(name.substr(0, 8) + " within " + std::to_string(longest));
                const std::string stem = TemporaryStem(name, longest);
                ASSERT_LE(stem.size() + LongestTemporaryEnding, longest);
                ASSERT_EQ(stem.front(), '.');
                const std::size_t tilde = stem.rfind('~');
                ASSERT_NE(tilde, std::string::npos);
                const std::string kept = stem.substr(1, tilde - 1);
                EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
                EXPECT_TRUE(wholeCharacters(stem));
                // Never more than one character shorter than the room allows.
                EXPECT_GT(kept.size() + character.size(),
                          longest - LongestTemporaryEnding - 1 - 17);
                const std::string temporary = stem + "." + std::to_string(::getpid()) + ".12.tmp";
                EXPECT_EQ(TemporaryOwner(temporary, name), long(::getpid()));
            }
        }
    }
    // A name with room for the ending is kept whole.
    EXPECT_EQ(TemporaryStem("sequenza_temp.txt", 255), ".sequenza_temp.txt");
    EXPECT_EQ(TemporaryOwner(".sequenza_temp.txt.77.0.tmp", "sequenza_temp.txt"), 77);
    EXPECT_EQ(TemporaryOwner(".sequenza_temp.txt.77.0.bak", "sequenza_temp.txt"), 0);
}
