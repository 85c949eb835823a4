// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HelpBrowser.h"

#include "platform/FileIO.h"
#include "ui/ShellOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QScreen>

namespace {

// The page and whatever it shows; the shipped page is a few kilobytes.
constexpr std::size_t MaxResourceBytes = 1024 * 1024;

bool isPage(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent)
    : QTextBrowser(parent)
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
    QSize size(680, 640);
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    resize(size);
}

void HelpBrowser::showPage(const QString &path)
{
    const QUrl page = QUrl::fromLocalFile(path);
    if (source().adjusted(QUrl::RemoveFragment) != page)
        setSource(page);
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl url = source().resolved(name);
    if (!url.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    std::string bytes;
    const bool read = platform::ReadWholeFile(QFile::encodeName(url.toLocalFile()).toStdString(),
                                              MaxResourceBytes, bytes) == 0;
    // Given nothing, Qt reads the file itself (and waits on a FIFO); given no image, it loads the
    // image itself.
    if (type == QTextDocument::ImageResource) {
        QImage image;
        if (read)
            image.loadFromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }
    return read ? QByteArray(bytes.data(), qsizetype(bytes.size())) : QByteArray();
}

void HelpBrowser::followLink(const QUrl &link)
{
    const QUrl url = source().resolved(link);
    if (!url.isLocalFile() || !isPage(url.toLocalFile())) {
        ShellOpen(url);
        return;
    }
    // A page that is not there would leave the window empty.
    if (QFileInfo(url.toLocalFile()).isFile())
        setSource(url);
}

const char *HelpPageName(language::Language language)
{
    return language == language::Language::English ? HelpPageEnglish : HelpPage;
}

QString HelpPageLocation(const QString &currentFolder, const std::string &executablePath,
                         const platform::InstallFolders &folders, language::Language language)
{
    const char *name = HelpPageName(language);
    const QString here = QDir(currentFolder).absoluteFilePath(QLatin1String(name));
    if (QFileInfo(here).isFile())
        return here;
    const std::string beside = platform::FolderOf(executablePath) + "/" + name;
    const QString own =
        QFile::decodeName(platform::DataFileLocation(beside, name, folders).c_str());
    if (QFileInfo(own).isFile())
        return own;
    return language == language::Language::Italian
               ? QString()
               : HelpPageLocation(currentFolder, executablePath, folders,
                                  language::Language::Italian);
}

HelpBrowser *ShowHelp(QWidget *parent, const std::string &executablePath,
                      const platform::InstallFolders &folders)
{
    const QString page = HelpPageLocation(QDir::currentPath(), executablePath, folders);
    if (page.isEmpty())
        return nullptr;
    static QPointer<HelpBrowser> withoutParent;
    HelpBrowser *window =
        parent ? parent->findChild<HelpBrowser *>(QString(), Qt::FindDirectChildrenOnly)
               : withoutParent.data();
    if (!window) {
        window = new HelpBrowser(parent);
        if (!parent)
            withoutParent = window;
    }
    window->showPage(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
