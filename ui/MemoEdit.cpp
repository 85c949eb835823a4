// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MemoEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>

namespace {

// What Qt's text cursor turns into a paragraph break as it inserts text (CR LF together), and
// U+2028, which the file keeps as the line break it shows.
bool isBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case 0x2028: // line separator
    case 0x2029: // paragraph separator, the document's own break between lines
    case 0xFDD0: // Qt's marks of a frame's start and end
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

// Every line break as LF, so that each starts a line of its own.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        if (isBreak(c))
            c = QLatin1Char('\n');
    }
    return text;
}

// The length of the character at `i`: CR LF and a surrogate pair are one character of two.
qsizetype lengthAt(QStringView text, qsizetype i)
{
    if (i + 1 < text.size() && ((text[i] == u'\r' && text[i + 1] == u'\n') ||
                                (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())))
        return 2;
    return 1;
}

// The bytes the file holds for a character: a line break CR LF, anything else one byte (a
// character that Windows-1252 lacks, a surrogate pair and half of one are written as '?').
std::size_t bytesOf(QChar first)
{
    return isBreak(first) ? 2 : 1;
}

std::size_t fileSize(QStringView text)
{
    std::size_t size = 0;
    for (qsizetype i = 0; i < text.size(); i += lengthAt(text, i))
        size += bytesOf(text[i]);
    return size;
}

// The longest start of `text` that fits in `room`, never half a character.
QString fitting(const QString &text, std::size_t room)
{
    std::size_t size = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const std::size_t cost = bytesOf(text[end]);
        if (size + cost > room)
            break;
        size += cost;
        end += lengthAt(text, end);
    }
    return text.left(end);
}

// Whether Qt's text control inserts a key's text: its rule for typed input. A shortcut's key
// (Ctrl+A, Ctrl+V) inserts nothing, whatever text it carries, and is never refused here.
bool insertsText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) || c == u'\t';
}

} // namespace

std::size_t MemoEdit::size() const
{
    // The document's own text, lines separated by U+2029: what a save writes.
    return fileSize(document()->toRawText());
}

std::size_t MemoEdit::room() const
{
    const QTextCursor cursor = textCursor();
    return room(document()->toRawText(), cursor.selectionStart(), cursor.selectionEnd());
}

std::size_t MemoEdit::room(QStringView text, qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    // Counted apart, the two sides count a surrogate pair that the insertion splits as the two
    // bytes it becomes.
    const std::size_t held = fileSize(text.left(from)) + fileSize(text.mid(to));
    return held < m_capacity ? m_capacity - held : 0;
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool lineSeparator = event->matches(QKeySequence::InsertLineSeparator);
    const bool lineBreak = lineSeparator || event->matches(QKeySequence::InsertParagraphSeparator);
    if (!lineBreak && !insertsText(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString typed = lineBreak ? QStringLiteral("\n") : withLineBreaks(event->text());
    if (fileSize(typed) > room()) {
        event->accept();
        return;
    }
    if (!lineSeparator && typed == event->text()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Shift+Enter as Enter, and a break within a key's text as a line's end.
    const Qt::KeyboardModifiers modifiers =
        lineSeparator ? event->modifiers() & Qt::KeypadModifier : event->modifiers();
    QKeyEvent plain(event->type(), event->key(), modifiers,
                    lineSeparator ? QStringLiteral("\r") : typed, event->isAutoRepeat(),
                    ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    // Only plain text comes in, counted: Qt would insert a Markdown text of any size.
    if (!source->hasText())
        return;
    QMimeData plain;
    plain.setText(fitting(withLineBreaks(source->text()), room()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Qt removes the selection first, then what the commit replaces around the cursor.
    const QTextCursor cursor = textCursor();
    QString text = document()->toRawText();
    qsizetype from = cursor.selectionStart();
    text.remove(from, cursor.selectionEnd() - from);
    qsizetype to = from;
    if (event->replacementLength() > 0) {
        const qsizetype start = from + event->replacementStart();
        const qsizetype end = start + event->replacementLength();
        // A range outside the text is not one Qt removes: it makes no room.
        if (start >= 0 && end <= text.size()) {
            from = start;
            to = end;
        }
    }
    const QString fits = fitting(withLineBreaks(event->commitString()), room(text, from, to));
    if (fits == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent committed(event->preeditString(), event->attributes());
    committed.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&committed);
    event->setAccepted(committed.isAccepted());
}
