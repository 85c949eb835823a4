// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLocations.h"
#include "ui/Language.h"

#include <QTextBrowser>

#include <string>

// The help page in a window of the program's own, so that it shows on a desktop without a browser
// too. Its anchors and the local pages it links to open in the window; every other link (a web
// address, mail, a local file that is not a page) goes to the desktop's viewer.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget *parent = nullptr);

    // Shows the page at `path`; the page already shown stays where it was scrolled to.
    void showPage(const QString &path);

protected:
    // Local files are read as every file of the panel is: never waiting on a FIFO, never more
    // than a page can sensibly be.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &link);
};

// The name of the help page in `language`: "help.htm", or "help_en.htm".
const char *HelpPageName(language::Language language);

// The help page to show in `language`: its page in `currentFolder` when it is there, else the
// program's own, beside the executable, else the installed one; a language whose page is in none
// of these gets the Italian "help.htm", found the same way. Empty when there is none.
QString HelpPageLocation(const QString &currentFolder, const std::string &executablePath,
                         const platform::InstallFolders &folders = platform::InstalledFolders(),
                         language::Language language = language::Current());

// Shows the page that HelpPageLocation chooses for the process's current folder and the language
// installed in the one help window of `parent`, raised, and returns that window; when there is no
// page, nothing happens and nothing is returned.
HelpBrowser *ShowHelp(QWidget *parent, const std::string &executablePath,
                      const platform::InstallFolders &folders = platform::InstalledFolders());
