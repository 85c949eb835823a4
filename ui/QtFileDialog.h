// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"
#include "platform/FileLocations.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The standard open or save dialog of the sequence files: the single filter "File di testo
// (*.txt)", the platform's own title, no initial folder and no default extension; the save
// dialog asks nothing before it overwrites, the open dialog takes the typed name of a file that
// does not exist. Each dialog starts with the name last chosen in it, and a choice makes the
// chosen file's folder the current folder. The open dialog's sidebar also offers the folder of the
// example sequences, where the dialog draws a sidebar of its own.
class QtFileDialog : public motion::FileDialog
{
    Q_DECLARE_TR_FUNCTIONS(QtFileDialog)

public:
    enum class Kind { Open, Save };

    QtFileDialog(Kind kind, QWidget *parent);

    std::optional<std::string> execute() override;

    // The full path last chosen; empty before the first choice.
    QString fileName() const { return m_fileName; }

    // Runs the set-up dialog in place of its own modal loop and says whether a file was chosen:
    // for the tests, which click no dialog. Empty: the dialog's own.
    using Runner = std::function<bool(QFileDialog &)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // The folder the open dialog's sidebar offers, in place of ExamplesFolder() for the running
    // program: for the tests. Empty: none.
    void setExamplesFolder(const QString &folder) { m_examples = folder; }

private:
    QString examplesFolder() const;

    Kind m_kind;
    QWidget *m_parent;
    QString m_fileName;
    Runner m_runner;
    std::optional<QString> m_examples;
};

// The folder of the example sequences: "esempi" beside the executable, else the installation's.
// Empty when neither exists.
QString ExamplesFolder(const std::string &executablePath,
                       const platform::InstallFolders &folders = platform::InstalledFolders());
