// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <functional>

// The web addresses that the About window opens, and the help page in Italian and in English.
namespace web {
inline constexpr const char *HomePage = "https://moradel.example.org/";
inline constexpr const char *InterfaceCircuit = "https://moradel.example.org/interfaccia.html";
} // namespace web
inline constexpr const char *HelpPage = "help.htm";
inline constexpr const char *HelpPageEnglish = "help_en.htm";

// An address that the desktop's viewer may be asked to open: a web page (http, https) or mail
// (mailto). A local file, a script beside a page or a "javascript:" address is none.
bool IsDesktopAddress(const QUrl &url);
// Asks the desktop to open a desktop address in its default viewer; returns false, asking no one,
// for anything else. Whether the viewer worked is not looked at: a missing browser or page goes
// unreported.
bool ShellOpen(const QUrl &url);
// Replaces the desktop, for the tests; an empty function puts it back.
void SetShellOpener(std::function<void(const QUrl &)> opener);
