// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QtFileDialog::QtFileDialog(Kind kind, QWidget *parent)
    : m_kind(kind)
    , m_parent(parent)
{}

std::optional<std::string> QtFileDialog::execute()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(m_kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("File di testo (*.txt)"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    const bool chosen = m_runner ? m_runner(dialog) : dialog.exec() == QDialog::Accepted;
    const QStringList files = dialog.selectedFiles();
    if (!chosen || files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    const QFileInfo file(files.first());
    m_fileName = file.absoluteFilePath();
    QDir::setCurrent(file.absolutePath());
    return m_fileName.toStdString();
}
