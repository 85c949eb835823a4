// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Convert.h"
#include "port/tavrenio.h"
#include "tests/sim/SimPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using platform::test::PortWrite;
using testing::ElementsAre;
using testing::IsEmpty;

// Works the simulated panel's controls and checks what reaches the port, the driver and the error
// list. The first tests cover "Azzera porta", the width selector and the direct access box, with a
// fresh panel for each test or case. The last two call Pause directly and follow the simulated
// clock, which shows when waiting messages are delivered.
TEST(AzzeraPorta, WritesZeroToThePortAtTheSelectedWidth)
{
    sim::SimPanel p;
    p.loop.click(p.Button2);
    p.coDataType.setItemIndex(2);
    p.ePort.setText("0278");
    p.loop.click(p.Button2);
    EXPECT_THAT(p.host.writes, ElementsAre(PortWrite{0x378, 0, 0}, PortWrite{0x278, 2, 0}));
    EXPECT_THAT(p.loop.errors, IsEmpty());
}

// The field's text is converted with a '$' put before it, so an empty field is reported as '$'.
// Each of the three clicks adds its own error.
TEST(AzzeraPorta, PortThatDoesNotConvertReportsAndWritesNothing)
{
    sim::SimPanel p;
    for (const char *text : {"", " 378", "37G"}) {
        p.ePort.setText(text);
        p.loop.click(p.Button2);
    }
    EXPECT_THAT(p.host.writes, IsEmpty());
    EXPECT_THAT(p.loop.errors, ElementsAre("'$' is not a valid integer value",
                                           "'$ 378' is not a valid integer value",
                                           "'$37G' is not a valid integer value"));
}

TEST(WidthSelector, SelectionSetsDigitsAndKeepsTheLastDigitsOfEdit1Only)
{
    struct Case
    {
        int index;
        const char *before;
        const char *after;
        // Indexes 0, 1 and 2 give 2, 4 and 8 digits; "123456789" at index 2 loses its first digit.
        int digits;
    };
    const Case cases[] = {
        {1, "ABCDEF", "CDEF", 4},        {1, "5", "5", 4},
        {1, "ABCD", "ABCD", 4},          {0, "ABC", "BC", 2},
        {2, "123456789", "23456789", 8}, {2, "", "", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        sim::SimPanel p;
        p.Edit1.setText(c.before);
        // Longer than two or four digits, so cutting this field as well would show.
        p.Edit2.setText("ABCDEF");
        p.loop.select(p.coDataType, c.index);
        EXPECT_EQ(p.Edit1.text(), c.after);
        EXPECT_EQ(p.Edit1.maxLength(), c.digits);
        EXPECT_EQ(p.coDataType.tag(), c.digits);
        EXPECT_EQ(p.Edit2.text(), "ABCDEF");
        EXPECT_EQ(p.Edit2.maxLength(), 0);
    }
}

TEST(DirectCheckBox, AsksTheDriverForDirectAccessAndBack)
{
    sim::SimPanel p;
    p.loop.tick(p.cbDirect);
    p.loop.untick(p.cbDirect);
    // Stops the test here if a request is lacking, before the list is indexed.
    ASSERT_EQ(p.host.requests.size(), 2u);
    EXPECT_EQ(p.host.requests[0].code, tavrenio::IoctlCode(tavrenio::FunctionDirectOn));
    EXPECT_EQ(p.host.requests[1].code, tavrenio::IoctlCode(tavrenio::FunctionDirectOff));
}

TEST(Pause, CountOfZeroOrLessNeitherSleepsNorDelivers)
{
    sim::SimPanel p;
    int delivered = 0;
    p.loop.at(0, [&] { ++delivered; });
    p.motor.Pause(0);
    p.motor.Pause(-5);
    EXPECT_EQ(p.loop.now(), 0u);
    EXPECT_EQ(delivered, 0);
}

// The messages due at 0 and 1 both arrive after the first unit, at 1. The one due at 101 stays
// undelivered, as the last delivery is at 100.
TEST(Pause, EachUnitSleepsOneMillisecondThenDelivers)
{
    sim::SimPanel p;
    std::vector<std::uint64_t> deliveredAt;
    for (std::uint64_t t : {0, 1, 57, 100, 101})
        p.loop.at(t, [&] { deliveredAt.push_back(p.loop.now()); });
    p.motor.Pause(100);
    EXPECT_EQ(p.loop.now(), 100u);
    // What was due before the pause waits for its first delivery.
    EXPECT_THAT(deliveredAt, ElementsAre(1, 1, 57, 100));
}
