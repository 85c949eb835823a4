// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"

#include <QString>

// A text of the core's in the panel's language: its source translated by its context (the
// count choosing the plural form), then %1 ... %9 and %n filled in one pass, names as they are
// and texts translated in turn. A text without a context is a layout or a name, never
// translated itself. With no translation installed, the Italian panel shows the core's bytes.
QString TranslateText(const platform::Text &text);
