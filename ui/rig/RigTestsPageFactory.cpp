// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rig/RigTestsPage.h"

// Gives the settings window its tests tab, a RigTestsPage under parent.
QWidget *makeRigTestsPage(TMain &main, QWidget *parent)
{
    return new RigTestsPage(main, parent);
}
