// SPDX-License-Identifier: GPL-3.0-or-later
// The switches as the panel hears them: lines, levels, the debounce on the panel's clock.
#include "motion/Inputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace input_watch {

using motion::InputSwitch;

struct Lines final : motion::InputLines
{
    std::optional<std::uint8_t> image = 0;
    std::optional<std::uint8_t> read() override { return image; }
};

TEST(InputWatch, EachSwitchReadsItsLineAtItsLevel)
{
    platform::InputConfig config;
    config.forwardLimit = {.bit = 7, .activeHigh = true};
    config.backwardLimit = {.bit = 3, .activeHigh = false};
    std::int64_t now = 0;
    motion::InputWatch watch([&now] { return now; });
    Lines lines;
    watch.setConfig(config);
    watch.setLines(&lines);
    lines.image = 0x08; // S3 high: the active-low switch is released, S7 low
    watch.poll();
    EXPECT_FALSE(watch.active(InputSwitch::ForwardLimit));
    EXPECT_FALSE(watch.active(InputSwitch::BackwardLimit));
    EXPECT_FALSE(watch.stopFor(true));
    lines.image = 0x80;
    watch.poll();
    EXPECT_TRUE(watch.active(InputSwitch::ForwardLimit));
    EXPECT_TRUE(watch.active(InputSwitch::BackwardLimit));
    EXPECT_EQ(watch.stopFor(true)->italian(), "Finecorsa avanti: motore fermato");
    EXPECT_EQ(watch.stopFor(false)->italian(), "Finecorsa indietro: motore fermato");
    // Lines of no switch do nothing.
    EXPECT_FALSE(watch.active(InputSwitch::Home));
    EXPECT_FALSE(watch.emergencyHolds());
}

// Active at the first read; released only once the line has read inactive for the debounce time.
TEST(InputWatch, AReleaseWaitsForTheDebounceTime)
{
    platform::InputConfig config;
    config.home.bit = 4;
    config.debounceMs = 5;
    std::int64_t now = 0;
    motion::InputWatch watch([&now] { return now; });
    Lines lines;
    watch.setConfig(config);
    watch.setLines(&lines);
    const auto at = [&](std::int64_t ms, std::uint8_t image) {
        now = ms * 1'000'000;
        lines.image = image;
        watch.poll();
        return watch.active(InputSwitch::Home);
    };
    EXPECT_TRUE(at(0, 0x10));
    EXPECT_TRUE(at(1, 0x00));
    EXPECT_TRUE(at(3, 0x00));
    // A bounce starts the time again.
    EXPECT_TRUE(at(4, 0x10));
    EXPECT_TRUE(at(5, 0x00));
    EXPECT_TRUE(at(9, 0x00));
    EXPECT_FALSE(at(10, 0x00));
    EXPECT_TRUE(at(11, 0x10));
}

// Without a wired switch, or without lines, nothing is read.
TEST(InputWatch, NothingIsReadWithoutASwitchOrLines)
{
    struct Counting final : motion::InputLines
    {
        int reads = 0;
        std::optional<std::uint8_t> read() override
        {
            ++reads;
            return std::nullopt;
        }
    } lines;
    motion::InputWatch watch([] { return std::int64_t(0); });
    watch.setLines(&lines);
    watch.poll();
    EXPECT_EQ(lines.reads, 0);
    platform::InputConfig config;
    config.emergency.bit = 6;
    watch.setConfig(config);
    watch.setLines(nullptr);
    watch.poll();
    EXPECT_FALSE(watch.refusal());
    watch.setLines(&lines);
    watch.poll();
    EXPECT_EQ(lines.reads, 1);
    EXPECT_TRUE(watch.refusal());
}

} // namespace input_watch
