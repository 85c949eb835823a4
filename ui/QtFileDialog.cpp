// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtFileDialog.h"

#include "platform/FileIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr const char *Examples = "esempi";

// Adds `folder` to the end of the dialog's sidebar, after the entries the user's own state gave
// it, and says whether it was added. A native dialog has no sidebar to add to.
bool addToSidebar(QFileDialog &dialog, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QList<QUrl> urls = dialog.sidebarUrls();
    const QUrl url = QUrl::fromLocalFile(folder);
    if (urls.contains(url))
        return false;
    urls.append(url);
    dialog.setSidebarUrls(urls);
    return dialog.sidebarUrls().contains(url);
}

// The dialog keeps its sidebar among the user's settings when it goes: leave the examples out, so
// that a folder which moves (a build folder, the installation) is never remembered.
void removeFromSidebar(QFileDialog &dialog, const QString &folder)
{
    QList<QUrl> urls = dialog.sidebarUrls();
    urls.removeAll(QUrl::fromLocalFile(folder));
    dialog.setSidebarUrls(urls);
}

} // namespace

QtFileDialog::QtFileDialog(Kind kind, QWidget *parent)
    : m_kind(kind)
    , m_parent(parent)
{}

std::optional<std::string> QtFileDialog::execute()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(m_kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The pattern stays whatever the language: it is the files' own.
    dialog.setNameFilter(tr("File di testo (*.txt)"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    const QString examples = m_kind == Kind::Open ? examplesFolder() : QString();
    const bool added = addToSidebar(dialog, examples);
    const bool chosen = m_runner ? m_runner(dialog) : dialog.exec() == QDialog::Accepted;
    if (added)
        removeFromSidebar(dialog, examples);
    const QStringList files = dialog.selectedFiles();
    if (!chosen || files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    const QFileInfo file(files.first());
    m_fileName = file.absoluteFilePath();
    QDir::setCurrent(file.absolutePath());
    return m_fileName.toStdString();
}

QString QtFileDialog::examplesFolder() const
{
    if (m_examples)
        return *m_examples;
    return ExamplesFolder(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
}

QString ExamplesFolder(const std::string &executablePath, const platform::InstallFolders &folders)
{
    for (const std::string &folder :
         {platform::FolderOf(executablePath) + "/" + Examples, folders.data + "/" + Examples}) {
        const QFileInfo info(QFile::decodeName(folder.c_str()));
        if (info.isDir())
            return info.absoluteFilePath();
    }
    return {};
}
