// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the page of the latency and axis tests until that page is built.
#include "ui/rig/RigWindow.h"

#include <QCoreApplication>
#include <QLabel>

QWidget *makeRigTestsPage(TMain &, QWidget *parent)
{
    auto *page =
        new QLabel(QCoreApplication::translate("RigWindow", "Le prove del banco."), parent);
    page->setAlignment(Qt::AlignCenter);
    return page;
}
