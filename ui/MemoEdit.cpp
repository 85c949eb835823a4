// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MemoEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Every line break as LF: CR LF, a lone CR, U+2028 and U+2029 each start a line.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

// A character counts one, a line break two (CR LF in the file), a surrogate pair one (the file
// has a single byte for it).
std::size_t sizeOf(const QString &text)
{
    std::size_t size = 0;
    for (const QChar c : text) {
        if (isBreak(c))
            size += 2;
        else if (!c.isLowSurrogate())
            ++size;
    }
    return size;
}

// The longest start of `text` that fits in `room`, never half a surrogate pair.
QString fitting(const QString &text, std::size_t room)
{
    std::size_t size = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text[end];
        const std::size_t cost = isBreak(c) ? 2 : 1;
        const qsizetype length = c.isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        if (size + cost > room)
            break;
        size += cost;
        end += length;
    }
    return text.left(end);
}

} // namespace

std::size_t MemoEdit::size() const
{
    std::size_t size = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        size += (block == document()->begin() ? 0 : 2) + sizeOf(block.text());
    return size;
}

std::size_t MemoEdit::room() const
{
    const std::size_t held = size() - sizeOf(textCursor().selectedText());
    return held < m_capacity ? m_capacity - held : 0;
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    const bool inserts =
        !isReadOnly() &&
        (lineBreak || (!typed.isEmpty() && (typed[0].isPrint() || typed[0] == '\t')));
    if (inserts && sizeOf(lineBreak ? QStringLiteral("\n") : typed) > room()) {
        event->accept();
        return;
    }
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
    plain.setText(fitting(withLineBreaks(source->text()), room()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = withLineBreaks(event->commitString());
    // What the commit replaces around the cursor makes room too.
    std::size_t replaced = 0;
    if (event->replacementLength() > 0) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(cursor.position() + event->replacementStart());
        cursor.setPosition(cursor.position() + event->replacementLength(), QTextCursor::KeepAnchor);
        replaced = sizeOf(cursor.selectedText());
    }
    const QString fits = fitting(commit, room() + replaced);
    if (fits == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent committed(event->preeditString(), event->attributes());
    committed.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&committed);
    event->setAccepted(committed.isAccepted());
}
