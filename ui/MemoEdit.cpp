#include "ui/MemoEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {

QString withLineBreaks(QString text)
{
    return text.replace(QChar::LineSeparator, QLatin1Char('\n'));
}

} // namespace

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::InsertLineSeparator)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & Qt::KeypadModifier,
                    QStringLiteral("\r"), event->isAutoRepeat(), ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData plain;
    plain.setText(withLineBreaks(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().contains(QChar::LineSeparator)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent committed(event->preeditString(), event->attributes());
    committed.setCommitString(withLineBreaks(event->commitString()), event->replacementStart(),
                              event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&committed);
    event->setAccepted(committed.isAccepted());
}
