// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The standard open or save dialog of the sequence files: the single filter "File di testo
// (*.txt)", the platform's own title, no initial folder and no default extension; the save
// dialog asks nothing before it overwrites, the open dialog takes the typed name of a file that
// does not exist. Each dialog starts with the name last chosen in it, and a choice makes the
// chosen file's folder the current folder.
class QtFileDialog : public motion::FileDialog
{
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

private:
    Kind m_kind;
    QWidget *m_parent;
    QString m_fileName;
    Runner m_runner;
};
