// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string>

// The texts that the Qt-free core writes for the user, in Italian: why the driver did not start
// and what it drives (the status bar's tooltip), the problems of the settings' [Uscita] section.
// The core keeps no translations; the window hands each text it shows to TranslateCoreText.
//
// A text is translated as a whole, or from a pattern of the core's with its parts (a path, a
// key, a value) kept as they are and its inner texts (the reason of a system error, a file's
// description) translated in turn; one line at a time, and sentence after sentence where the
// core puts them together. A text that matches nothing is shown as it is, and so is every text
// while no translation is installed: the Italian panel shows the core's bytes.
QString TranslateCoreText(const std::string &text);

// What is wrong with the table of the core's texts (a pattern whose parts cannot be told apart,
// a part without its kind); empty when nothing is: for the tests.
QStringList CoreTextTableFaults();
