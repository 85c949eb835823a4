// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLocations.h"
#include "ui/HelpPageCheck.h"
#include "ui/Language.h"

#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;

// The help page in a window of the program's own, so that it shows on a desktop without a browser
// too. A page is shown only once it has passed its check (HelpPageCheck.h), and never while a
// motion pauses: the handler of a click during a run runs inside the run's pause, and the page
// waits until the run is over. Its anchors and the pages beside it open in the window; web and
// mail addresses go to the desktop's viewer; every other link is refused, and a line above the
// page says so.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget *parent = nullptr);

    // Shows the page at `path`; the page already shown stays where it was scrolled to. A page that
    // fails its check gives way to `fallback` (the program's own page), under a line that says
    // why.
    void showPage(const QString &path, const QString &fallback = QString());

    // The line above the page: why a page or a link was not shown, or that the page waits for the
    // motion to end. Empty when there is nothing to say.
    QString notice() const;
    // A page, or a move in the window's history, waits for the running motion's pause to end.
    bool waiting() const { return bool(m_waiting); }

    void backward() override;
    void forward() override;
    void home() override;
    void reload() override;

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
    // Local files are read as every file of the panel is: never waiting on a FIFO, never more
    // than a page can sensibly be; images only as far as the page's bounds go.
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followLink(const QUrl &link);
    // Shows a page that passed its check.
    void open(const QUrl &url, const help::PageCheck &check);
    static QString linkRefused(const QUrl &url);
    void setNotice(const QString &text);
    void placeNotice();
    // Runs `action` now, or once no motion's pause is under way.
    bool deferredInPause(std::function<void()> action);
    void retry();

    QLabel *m_notice;
    QTimer m_retry;
    std::function<void()> m_waiting;
    // The page shown, without its anchor, and the bytes its check read.
    QUrl m_shown;
    QByteArray m_shownBytes;
    help::ImageBudget m_images;
};

// The name of the help page in `language`: "help.htm", or "help_en.htm".
const char *HelpPageName(language::Language language);

// The help page to show in `language`: its page in `currentFolder` when it is there, else the
// program's own, beside the executable, else the installed one; a language whose page is in none
// of these gets the Italian "help.htm", found the same way. Empty when there is none.
QString HelpPageLocation(const QString &currentFolder, const std::string &executablePath,
                         const platform::InstallFolders &folders = platform::InstalledFolders(),
                         language::Language language = language::Current());
// The program's own page, found as above without looking in the current folder.
QString
ProgramHelpPageLocation(const std::string &executablePath,
                        const platform::InstallFolders &folders = platform::InstalledFolders(),
                        language::Language language = language::Current());

// Shows the page that HelpPageLocation chooses for the process's current folder and the language
// installed in the one help window of `parent`, raised, and returns that window; when there is no
// page, nothing happens and nothing is returned.
HelpBrowser *ShowHelp(QWidget *parent, const std::string &executablePath,
                      const platform::InstallFolders &folders = platform::InstalledFolders());
