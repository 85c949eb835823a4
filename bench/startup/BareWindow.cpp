// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for the start-up time: a bare Qt window with one label.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Moradel"));
    label.setWindowTitle(QStringLiteral("Bare"));
    label.show();
    return QApplication::exec();
}
