// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// Colours of the window system's scheme that the panel was designed with.
namespace colours {
// The text of an inactive caption: the background of the hexadecimal fields, and of the memo in
// edit mode.
inline const QColor InactiveCaptionText(216, 228, 248);
// The light end of an active caption's gradient: the title strip's text.
inline const QColor GradientActiveCaption(61, 149, 255);
// The About window's background.
inline const QColor Cream(255, 251, 240);
inline const QColor Navy(0, 0, 128);
} // namespace colours
