// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case
{
    const char *section;
    // True when the parse must leave read.lines empty. Otherwise read.lines must hold something
    // and the problems must name the key.
    bool ok;
    bool activeLow;
};

TEST(StepPolaritySettings, StepAttivoReadsItsTwoWordsAndNothingElse)
{
    // Without the key the step is active high. Key and word match in any case, as "Step Attivo =
    // ALTO" shows. The English "low" is reported, and the polarity stays at its default.
    const Case cases[] = {
        {"[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\n", true, false},
        {"[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\nstep attivo = basso\r\n", true,
         true},
        {"[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\nStep Attivo = ALTO\r\n", true,
         false},
        {"[Uscita]\r\nmodo = step/dir\r\nstep = D0\r\ndir = D1\r\nstep attivo = low\r\n", false,
         false},
    };
    for (const Case &c : cases) {
        const settings::OutputSettings read =
            settings::ParseOutputSettings(settings::ProfileDocument(c.section));
        EXPECT_EQ(read.lines.empty(), c.ok) << c.section;
        EXPECT_EQ(read.config.lines.stepActiveLow, c.activeLow) << c.section;
        if (!c.ok) {
            EXPECT_NE(read.problems.find("step attivo"), std::string::npos) << read.problems;
        }
    }
}

} // namespace
