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

// Asks the desktop to open an address or a file in its default viewer. Whether that worked is not
// looked at: a missing browser or page goes unreported.
void ShellOpen(const QUrl &url);
// Replaces the desktop, for the tests; an empty function puts it back.
void SetShellOpener(std::function<void(const QUrl &)> opener);
