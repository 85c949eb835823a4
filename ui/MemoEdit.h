#pragma once

#include <QPlainTextEdit>

// The sequence memo's widget. Every line break that is typed, pasted or dropped into it starts a
// line of its own: Qt's plain-text edit would keep Shift+Enter's break, and a pasted U+2028, as a
// break inside one line, which a sequence file has no byte for.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};
