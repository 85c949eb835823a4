// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"

#include <vector>

namespace settings {

// What the readers of [Uscita] and [Motore] say, as they say it: each kind of problem for every
// key it can be about (a bad value of each key, a key missing, unknown, given twice, a broken
// header) and each report with both its endings, from sample files. For the check that every
// text the panel may show is translated.
std::vector<platform::Text> EveryRigProblemText();

} // namespace settings
