// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"

#include <QPlainTextEdit>

#include <cstddef>

// The sequence memo's widget. Every line break that is typed, pasted or dropped into it starts a
// line of its own: Qt's plain-text edit would keep Shift+Enter's break, and a pasted U+2028, as a
// break inside one line, which a sequence file has no byte for. It holds at most its capacity,
// counted as the bytes its file will hold (a line break CR LF, any other character one byte),
// whatever Qt makes of a character and however the text comes in (typing, paste, drop, input
// method): what does not fit is left out, so whatever the memo holds can be saved and loaded
// back. What replaces a selection has the selection's room too.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    std::size_t capacity() const { return m_capacity; }
    void setCapacity(std::size_t capacity) { m_capacity = capacity; }
    // What the memo holds, counted as its capacity is.
    std::size_t size() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // How much may come in now in place of the selection.
    std::size_t room() const;
    // How much may come in in place of the characters from `from` to `to` of `text`, the memo's
    // text as Qt has it when it inserts.
    std::size_t room(QStringView text, qsizetype from, qsizetype to) const;

    std::size_t m_capacity = motion::MemoCapacity;
};
