// SPDX-License-Identifier: GPL-3.0-or-later
// The help page, shown in a window of the program's own.
#include "tests/ui/QtTestMain.h"

class TestHelp : public QObject
{
    Q_OBJECT
};

MORADEL_TEST_MAIN(TestHelp)
#include "TestHelp.moc"
