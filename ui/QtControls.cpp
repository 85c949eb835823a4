// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtControls.h"

#include "ui/Colours.h"
#include "ui/ErrorReport.h"
#include "ui/Shape.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// Applies the typing rules of a field to what the user types or pastes: capitals, and a limit
// that lets in only as much of the new text as fits, as a limited edit field of Windows does. A
// longer text put there by the program stays whole, and the user may still shorten it. The
// program's own texts pass unchanged.
class FieldValidator : public QValidator
{
public:
    FieldValidator(QLineEdit *edit, const int &maxLength, bool upperCase)
        : QValidator(edit)
        , m_maxLength(maxLength)
        , m_upperCase(upperCase)
        , m_last(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_last = text; });
    }

    // Set while the program changes the text.
    bool programChange = false;

    State validate(QString &input, int &cursor) const override
    {
        if (programChange)
            return Acceptable;
        // The new text is the old one with a part replaced: what follows the cursor is the old
        // end, what both share at the start is the old beginning, the rest was added.
        const qsizetype tail = std::clamp<qsizetype>(input.size() - cursor, 0, m_last.size());
        const qsizetype end = input.size() - tail;
        qsizetype head = 0;
        while (head < end && head < m_last.size() - tail && m_last[head] == input[head])
            ++head;
        qsizetype added = end - head;
        if (m_maxLength > 0 && added > 0 && input.size() > m_maxLength) {
            qsizetype room = std::max<qsizetype>(0, m_maxLength - (head + tail));
            if (room > 0 && room < added && input[head + room - 1].isHighSurrogate())
                --room; // never half a character
            if (added > room) {
                input.remove(head + room, added - room);
                added = room;
                cursor = int(head + added);
            }
        }
        if (m_upperCase) {
            for (qsizetype i = head; i < head + added; ++i)
                input[i] = input[i].toUpper();
        }
        return Acceptable;
    }

private:
    const int &m_maxLength;
    bool m_upperCase;
    QString m_last;
};

// --- QtTextField ---

QtTextField::QtTextField(QLineEdit *edit, bool upperCase)
    : m_edit(edit)
    , m_validator(new FieldValidator(edit, m_maxLength, upperCase))
{
    m_edit->setValidator(m_validator);
}

bool QtTextField::enabled() const
{
    return m_edit->isEnabled();
}

void QtTextField::setEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
}

std::string QtTextField::text() const
{
    return utf8(m_edit->text());
}

void QtTextField::setText(const std::string &text)
{
    m_validator->programChange = true;
    m_edit->setText(qt(text));
    m_validator->programChange = false;
}

// --- QtButton ---

QtButton::QtButton(QAbstractButton *button, ErrorReport &report)
    : m_button(button)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this, &report] { report.run([this] { clicked.fire(); }); });
}

bool QtButton::enabled() const
{
    return m_button->isEnabled();
}

void QtButton::setEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
}

// --- QtCheckBox ---

QtCheckBox::QtCheckBox(QCheckBox *box, ErrorReport &report)
    : m_box(box)
{
    // Qt's clicked comes from the user only; the program's changes go through setChecked.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [this, &report] { report.run([this] { clicked.fire(); }); });
}

bool QtCheckBox::enabled() const
{
    return m_box->isEnabled();
}

void QtCheckBox::setEnabled(bool enabled)
{
    m_box->setEnabled(enabled);
}

bool QtCheckBox::checked() const
{
    return m_box->isChecked();
}

void QtCheckBox::applyChecked(bool value)
{
    const QSignalBlocker block(m_box);
    m_box->setChecked(value);
}

// --- QtMemo ---

// Notes the events after which the plain-text edit lays its whole text out anew, lazily: a new
// width, font or style.
class RelayoutWatch : public QObject
{
public:
    RelayoutWatch(QPlainTextEdit *edit, bool &laidOut)
        : QObject(edit)
        , m_laidOut(laidOut)
    {
        edit->installEventFilter(this);
        edit->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
            m_laidOut = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool &m_laidOut;
};

QtMemo::QtMemo(QPlainTextEdit *edit)
    : m_edit(edit)
    , m_windowColour(edit->palette().color(QPalette::Base))
{
    m_relayouts = new RelayoutWatch(edit, m_laidOut);
    QObject::connect(
        edit->document(), &QTextDocument::contentsChange, m_relayouts.data(),
        [this](int from, int removed, int added) { noteChange(from, removed, added); });
    // Sequences are reloaded over and over while they repeat; an undo history would only grow.
    m_edit->setUndoRedoEnabled(false);
}

QtMemo::~QtMemo()
{
    delete m_relayouts.data(); // unless the widget, its parent, has gone first
}

bool QtMemo::enabled() const
{
    return m_edit->isEnabled();
}

void QtMemo::setEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
}

void QtMemo::noteChange(int from, int removed, int added)
{
    if (!m_changed) {
        m_changedFrom = from;
        m_changedTo = from + added;
        m_changed = true;
        return;
    }
    // The end of the range noted before moves with the text after the change.
    if (m_changedTo >= from)
        m_changedTo = std::max(from, m_changedTo + added - removed);
    m_changedFrom = std::min(m_changedFrom, from);
    m_changedTo = std::max(m_changedTo, from + added);
}

// Qt lays a block out again only when it is next drawn or measured; until then the line counts
// of the blocks that an edit has touched are stale, and after a new width or font those of all.
void QtMemo::layOut() const
{
    QTextDocument *document = m_edit->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QTextBlock block = document->firstBlock();
    QTextBlock last = document->lastBlock();
    const auto cleared = [](const QTextBlock &b) { return b.layout()->lineCount() == 0; };
    bool everything = !m_laidOut;
    if (!everything && m_changed) {
        const QTextBlock from = document->findBlock(m_changedFrom);
        QTextBlock to = document->findBlock(m_changedTo);
        if (!to.isValid())
            to = last;
        // Qt clears every block when it lays the whole text out anew: the two ends tell.
        const auto outside = [&](const QTextBlock &b) {
            return b.blockNumber() < from.blockNumber() || b.blockNumber() > to.blockNumber();
        };
        everything = (outside(block) && cleared(block)) || (outside(last) && cleared(last));
        if (!everything) {
            block = from;
            last = to;
        }
    } else if (!everything) {
        everything = cleared(block) || cleared(last);
        if (!everything)
            return;
    }
    m_laidOut = true;
    m_changed = false;
    for (; block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out if it is not
        if (block == last)
            break;
    }
}

bool QtMemo::find(int index, QTextBlock &block, int &place) const
{
    if (index < 0 || index >= lineCount())
        return false;
    block = m_edit->document()->findBlockByLineNumber(index);
    place = index - block.firstLineNumber();
    return block.isValid() && block.layout() && place < block.layout()->lineCount();
}

int QtMemo::lineCount() const
{
    layOut();
    const QTextDocument *document = m_edit->document();
    return document->lineCount() - (document->lastBlock().length() == 1 ? 1 : 0);
}

std::string QtMemo::line(int index) const
{
    QTextBlock block;
    int place = 0;
    if (!find(index, block, place))
        return {};
    const QTextLayout *layout = block.layout();
    const int start = layout->lineAt(place).textStart();
    const int end = place + 1 < layout->lineCount() ? layout->lineAt(place + 1).textStart()
                                                    : block.length() - 1;
    return utf8(block.text().mid(start, end - start));
}

void QtMemo::deleteLine(int index)
{
    QTextBlock block;
    int place = 0;
    if (!find(index, block, place))
        return;
    const QTextLayout *layout = block.layout();
    const int start = block.position() + layout->lineAt(place).textStart();
    // Up to where the next line starts, after the wrap of a long line or a line break; the last
    // line has no break to take.
    int end = block.position() + block.length() - 1;
    if (place + 1 < layout->lineCount())
        end = block.position() + layout->lineAt(place + 1).textStart();
    else if (block.next().isValid())
        end = block.next().position();
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

std::string QtMemo::text() const
{
    QString text = m_edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    // A break inside a line, should one get in, is saved as the line break it shows.
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return utf8(text);
}

void QtMemo::setText(const std::string &text)
{
    QString plain = qt(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    m_edit->setPlainText(plain);
}

bool QtMemo::readOnly() const
{
    return m_edit->isReadOnly();
}

void QtMemo::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void QtMemo::setBackground(motion::MemoBackground background)
{
    m_background = background;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, background == motion::MemoBackground::Window
                                         ? m_windowColour
                                         : colours::InactiveCaptionText);
    m_edit->setPalette(palette);
}

// --- QtIndicator ---

QtIndicator::QtIndicator(Shape *shape)
    : m_shape(shape)
{
    setColour(motion::Colour::Red);
}

void QtIndicator::setColour(motion::Colour colour)
{
    m_colour = colour;
    m_shape->setBrush(colour == motion::Colour::Red ? QColor(255, 0, 0) : QColor(0, 255, 0));
}

// --- QtSlider ---

namespace {

// Ends a press's page-step repeat at its next step once a handler has failed: the report's modal
// box takes the mouse release that would have ended it, and one press would give a report for
// every step to the slider's end.
class RepeatStopper : public QObject
{
public:
    explicit RepeatStopper(QSlider *slider)
        : QObject(slider)
    {
        slider->installEventFilter(this);
    }
    void arm() { m_armed = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_armed)
            return false;
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            m_armed = false;
            return false;
        }
        if (event->type() != QEvent::Timer)
            return false;
        m_armed = false;
        // The release the box took, now that the repeat runs: it stops the repeat's timer.
        auto *slider = static_cast<QSlider *>(watched);
        const QPointF global = QCursor::pos();
        QMouseEvent release(QEvent::MouseButtonRelease, slider->mapFromGlobal(global), global,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &release);
        return release.isAccepted();
    }

private:
    bool m_armed = false;
};

} // namespace

QtSlider::QtSlider(QSlider *slider, ErrorReport &report)
    : m_slider(slider)
{
    auto *stopper = new RepeatStopper(slider);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, stopper, &report] {
        report.run([this, stopper] {
            try {
                changed.fire();
            } catch (...) {
                stopper->arm();
                throw;
            }
        });
    });
}

int QtSlider::position() const
{
    return m_slider->value();
}

int QtSlider::max() const
{
    return m_slider->maximum();
}

// --- QtWidthSelector ---

QtWidthSelector::QtWidthSelector(QComboBox *box, ErrorReport &report)
    : m_box(box)
{
    QObject::connect(box, &QComboBox::activated, box,
                     [this, &report] { report.run([this] { changed.fire(); }); });
}

int QtWidthSelector::itemIndex() const
{
    return m_box->currentIndex();
}

void QtWidthSelector::setItemIndex(int index)
{
    const QSignalBlocker block(m_box);
    m_box->setCurrentIndex(index);
}
