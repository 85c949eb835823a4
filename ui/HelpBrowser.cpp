// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HelpBrowser.h"

#include "platform/FileIO.h"
#include "ui/QtMessagePump.h"
#include "ui/ShellOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

#include <utility>

namespace {

// How often a page that waits looks whether the motion's pause is over: each look is a message
// that the pause hands on, like a timer's tick.
constexpr int RetryIntervalMs = 50;

// Judges by the name alone, so the file need not exist. The suffix is what follows the last dot,
// in lower case: "Guide.HTM" is a page, "help.htm.bak" is not.
bool isPage(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

// A picture of one clear pixel, which is not null, for images that are missing or refused. The
// constructor leaves the pixel's memory unset, hence the fill.
QImage blankImage()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

std::string localName(const QUrl &url)
{
    return QFile::encodeName(url.toLocalFile()).toStdString();
}

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent)
    : QTextBrowser(parent)
    , m_notice(new QLabel(this))
{
    setObjectName(QStringLiteral("HelpBrowser"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Moradel"));
    // Qt would open a web address itself, and show any local file as a page; the links decide.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
    connect(this, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Moradel") : title);
    });

    m_notice->setObjectName(QStringLiteral("HelpNotice"));
    // The notice quotes paths and link addresses, which may hold "<" or "&"; as plain text they
    // are shown as they stand and not read as markup.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setMargin(4);
    m_notice->setAutoFillBackground(true);
    QPalette palette = m_notice->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    m_notice->setPalette(palette);
    m_notice->hide();

    // One shot only: retry() starts it again as long as the pause lasts, so nothing ticks while no
    // page waits.
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &HelpBrowser::retry);

    QSize size(680, 640);
    // On a screen with 1024 x 600 free, nine tenths are 922 x 540, so the window opens at 680 x
    // 540.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    resize(size);
}

QString HelpBrowser::notice() const
{
    return m_notice->text();
}

// Returns true when a pause is under way and the caller must stop: `action` is kept and retry()
// runs it later. Each caller passes a call to itself, which then finds no pause, gets false here
// and goes through. Only one action is kept, so a later request replaces an earlier one.
bool HelpBrowser::deferredInPause(std::function<void()> action)
{
    if (QtMessagePump::currentDeadline() == 0) {
        // What the user asks for now comes in place of what waited.
        if (std::exchange(m_waiting, {})) {
            m_retry.stop();
            setNotice(QString());
        }
        return false;
    }
    m_waiting = std::move(action);
    setNotice(tr("La pagina si apre al termine del movimento."));
    m_retry.start();
    return true;
}

void HelpBrowser::retry()
{
    if (QtMessagePump::currentDeadline() != 0) {
        m_retry.start();
        return;
    }
    if (!m_waiting)
        return;
    setNotice(QString());
    // m_waiting is emptied before the action runs. The action goes through deferredInPause again,
    // which must not take it for older work to drop, and which may store a new action there.
    std::exchange(m_waiting, {})();
}

void HelpBrowser::showPage(const QString &path, const QString &fallback)
{
    const QUrl page = QUrl::fromLocalFile(path);
    // With something waiting, even a request for the page already shown goes on, so that
    // deferredInPause can drop or replace what waited.
    if (page == m_shown && !m_waiting)
        return;
    if (deferredInPause([this, path, fallback] { showPage(path, fallback); }))
        return;
    if (page == m_shown)
        return;
    help::PageCheck check = help::CheckPage(path);
    if (check.refusal == help::Refusal::None) {
        open(page, check);
        setNotice(QString());
        return;
    }
    QString why = help::RefusalText(check.refusal, path);
    if (!fallback.isEmpty() && fallback != path) {
        const QUrl own = QUrl::fromLocalFile(fallback);
        // The fallback is already on view: only the notice changes, and the page is neither read
        // nor scrolled again.
        if (own == m_shown) {
            setNotice(why);
            return;
        }
        check = help::CheckPage(fallback);
        if (check.refusal == help::Refusal::None) {
            open(own, check);
            setNotice(why);
            return;
        }
        why += QLatin1Char(' ') + help::RefusalText(check.refusal, fallback);
    }
    clear();
    // clear() empties the text but leaves source() as it was. Without a page in m_shown, the next
    // showPage() loads even the same path instead of taking it as shown.
    m_shown.clear();
    setNotice(why);
}

void HelpBrowser::open(const QUrl &url, const help::PageCheck &check)
{
    const QUrl page = url.adjusted(QUrl::RemoveFragment);
    // Set before Qt is called: Qt asks loadResource for the page, which answers with these bytes
    // when the address matches m_shown. What is shown is thus what was checked, even if the file
    // changes in between. The new page's images start with a full budget.
    m_shown = page;
    m_shownBytes = check.bytes;
    m_images.reset();
    // Qt does not read again the page it last showed, although the window may have been emptied
    // since.
    if (source().adjusted(QUrl::RemoveFragment) == page)
        QTextBrowser::reload();
    QTextBrowser::doSetSource(url, QTextDocument::HtmlResource);
}

void HelpBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    // An anchor of the page shown.
    if (!m_shown.isEmpty() && name.adjusted(QUrl::RemoveFragment) == m_shown) {
        QTextBrowser::doSetSource(name, type);
        return;
    }
    if (deferredInPause([this, name, type] { doSetSource(name, type); }))
        return;
    if (!name.isLocalFile()) {
        setNotice(linkRefused(name));
        return;
    }
    const help::PageCheck check = help::CheckPage(name.toLocalFile());
    if (check.refusal != help::Refusal::None) {
        setNotice(help::RefusalText(check.refusal, name.toLocalFile()));
        return;
    }
    open(name, check);
    setNotice(QString());
}

// Moves in the history do not pass the check in showPage(); loadResource checks the page they lead
// to when it is not the one shown.
void HelpBrowser::backward()
{
    if (!deferredInPause([this] { backward(); }))
        QTextBrowser::backward();
}

void HelpBrowser::forward()
{
    if (!deferredInPause([this] { forward(); }))
        QTextBrowser::forward();
}

void HelpBrowser::home()
{
    if (!deferredInPause([this] { home(); }))
        QTextBrowser::home();
}

void HelpBrowser::reload()
{
    if (!deferredInPause([this] { reload(); }))
        QTextBrowser::reload();
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl url = source().resolved(name);
    if (type == QTextDocument::ImageResource) {
        QByteArray bytes;
        if (!help::DataUrlBytes(url.toString(), bytes)) {
            std::string read;
            if (!url.isLocalFile() ||
                platform::ReadWholeFile(localName(url), help::MaxImageBytes, read) != 0)
                return blankImage();
            bytes = QByteArray(read.data(), qsizetype(read.size()));
        }
        // Given no image, Qt would load the image itself.
        const QImage image = m_images.load(bytes);
        return image.isNull() ? blankImage() : image;
    }
    if (type == QTextDocument::HtmlResource) {
        const QUrl page = url.adjusted(QUrl::RemoveFragment);
        if (page == m_shown)
            return m_shownBytes;
        // A page of the window's history, read and checked again.
        if (!page.isLocalFile() || !isPage(page.toLocalFile()))
            return QByteArray();
        const help::PageCheck check = help::CheckPage(page.toLocalFile());
        // m_shown follows the history move even when the check refuses the page, since the text
        // returned below then takes the page's place.
        m_shown = page;
        m_images.reset();
        if (check.refusal != help::Refusal::None) {
            const QString why = help::RefusalText(check.refusal, page.toLocalFile());
            setNotice(why);
            m_shownBytes = QByteArray();
            return QString(QStringLiteral("<p>") + why.toHtmlEscaped() + QStringLiteral("</p>"));
        }
        m_shownBytes = check.bytes;
        return m_shownBytes;
    }
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QTextBrowser::loadResource(type, name);
    if (!url.isLocalFile())
        return QByteArray();
    std::string bytes;
    // Given nothing, Qt reads the file itself (and waits on a FIFO).
    if (platform::ReadWholeFile(localName(url), help::Limits.bytes, bytes) != 0)
        return QByteArray();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void HelpBrowser::followLink(const QUrl &link)
{
    // A relative link is taken from the page shown: "b.htm" on /h/a.htm becomes /h/b.htm. The
    // order below decides: an anchor, a desktop address, a page beside this one, and at last the
    // refusal.
    const QUrl url = source().resolved(link);
    if (!m_shown.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_shown) {
        setSource(url);
        return;
    }
    if (IsDesktopAddress(url)) {
        ShellOpen(url);
        return;
    }
    // A page beside the one shown, in the help's folder itself: not a link on the way out.
    if (url.isLocalFile() && !m_shown.isEmpty() && isPage(url.toLocalFile())) {
        const QFileInfo target(url.toLocalFile());
        const QFileInfo shown(m_shown.toLocalFile());
        // A target that does not exist still counts as beside, so that the page check names the
        // page as unreadable. One that exists must also lie in this folder once symbolic links are
        // followed: /h/b.htm leading to /tmp/b.htm is refused.
        const bool beside =
            target.absolutePath() == shown.absolutePath() &&
            (!target.exists() ||
             QFileInfo(target.canonicalFilePath()).absolutePath() == shown.canonicalPath());
        if (beside) {
            setSource(url);
            return;
        }
    }
    setNotice(linkRefused(url));
}

QString HelpBrowser::linkRefused(const QUrl &url)
{
    // toDisplayString() leaves out a password held in the address.
    return tr("Il collegamento %1 non si apre: la guida apre solo le pagine della sua cartella e "
              "gli indirizzi http, https e mailto.")
        .arg(url.toDisplayString());
}

void HelpBrowser::setNotice(const QString &text)
{
    m_notice->setText(text);
    placeNotice();
}

void HelpBrowser::placeNotice()
{
    if (m_notice->text().isEmpty()) {
        m_notice->hide();
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const QRect inside = contentsRect();
    const int height = m_notice->heightForWidth(inside.width());
    m_notice->setGeometry(inside.x(), inside.y(), inside.width(), height);
    // The margin moves the page down by the notice's height so that no line is covered. It may
    // resize the viewport and so bring a resizeEvent back here, but the same width gives the same
    // height and the second pass changes nothing.
    setViewportMargins(0, height, 0, 0);
    m_notice->show();
    m_notice->raise();
}

void HelpBrowser::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    placeNotice();
}

const char *HelpPageName(language::Language language)
{
    return language == language::Language::English ? HelpPageEnglish : HelpPage;
}

namespace {

// Looks for one language everywhere before the next: an installed "help_en.htm" comes before a
// "help.htm" in the current folder. A null `currentFolder` leaves that step out.
QString pageLocation(const QString *currentFolder, const std::string &executablePath,
                     const platform::InstallFolders &folders, language::Language language)
{
    const char *name = HelpPageName(language);
    if (currentFolder) {
        const QString here = QDir(*currentFolder).absoluteFilePath(QLatin1String(name));
        if (QFileInfo(here).isFile())
            return here;
    }
    const std::string beside = platform::FolderOf(executablePath) + "/" + name;
    const QString own =
        QFile::decodeName(platform::DataFileLocation(beside, name, folders).c_str());
    if (QFileInfo(own).isFile())
        return own;
    // Italian is the last resort, and its own call ends here with an empty string, so the
    // recursion goes one level deep at most.
    return language == language::Language::Italian
               ? QString()
               : pageLocation(currentFolder, executablePath, folders, language::Language::Italian);
}

} // namespace

QString HelpPageLocation(const QString &currentFolder, const std::string &executablePath,
                         const platform::InstallFolders &folders, language::Language language)
{
    return pageLocation(&currentFolder, executablePath, folders, language);
}

QString ProgramHelpPageLocation(const std::string &executablePath,
                                const platform::InstallFolders &folders,
                                language::Language language)
{
    return pageLocation(nullptr, executablePath, folders, language);
}

HelpBrowser *ShowHelp(QWidget *parent, const std::string &executablePath,
                      const platform::InstallFolders &folders)
{
    const QString page = HelpPageLocation(QDir::currentPath(), executablePath, folders);
    if (page.isEmpty())
        return nullptr;
    // Becomes null by itself when the window is destroyed, so that the next call makes a new one.
    static QPointer<HelpBrowser> withoutParent;
    HelpBrowser *window =
        parent ? parent->findChild<HelpBrowser *>(QString(), Qt::FindDirectChildrenOnly)
               : withoutParent.data();
    if (!window) {
        window = new HelpBrowser(parent);
        if (!parent)
            withoutParent = window;
    }
    window->showPage(page, ProgramHelpPageLocation(executablePath, folders));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
