// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/Controls.h"

#include <QColor>
#include <QPointer>

#include <vector>

class ErrorReport;
class RelayoutWatch;
class FieldValidator;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTextBlock;
class Shape;

// The Qt widgets seen through the panel's control interfaces. Events that the user causes reach
// the interfaces' handlers through the error report; changes made by the program run no Qt
// signal handler.

class QtTextField : public motion::TextField
{
public:
    // upperCase: typed letters become capitals.
    QtTextField(QLineEdit *edit, bool upperCase = false);

    bool enabled() const override;
    void setEnabled(bool enabled) override;
    std::string text() const override;
    void setText(const std::string &text) override;
    int maxLength() const override { return m_maxLength; }
    void setMaxLength(int length) override { m_maxLength = length; }

    QLineEdit *widget() const { return m_edit; }

private:
    QLineEdit *m_edit;
    int m_maxLength = 0;
    FieldValidator *m_validator;
};

class QtButton : public motion::Button
{
public:
    QtButton(QAbstractButton *button, ErrorReport &report);

    bool enabled() const override;
    void setEnabled(bool enabled) override;

    QAbstractButton *widget() const { return m_button; }

private:
    QAbstractButton *m_button;
};

class QtCheckBox : public motion::CheckBox
{
public:
    QtCheckBox(QCheckBox *box, ErrorReport &report);

    bool enabled() const override;
    void setEnabled(bool enabled) override;
    bool checked() const override;

    QCheckBox *widget() const { return m_box; }

protected:
    void applyChecked(bool value) override;

private:
    QCheckBox *m_box;
};

// The memo's lines are the lines it shows: a line too long for its width wraps into several. A
// line break set into it is always one between lines, never one inside a line (U+2028).
class QtMemo : public motion::Memo
{
public:
    explicit QtMemo(QPlainTextEdit *edit);
    ~QtMemo() override;
    QtMemo(const QtMemo &) = delete;
    QtMemo &operator=(const QtMemo &) = delete;

    bool enabled() const override;
    void setEnabled(bool enabled) override;
    int lineCount() const override;
    std::string line(int index) const override;
    void deleteLine(int index) override;
    std::string text() const override;
    void setText(const std::string &text) override;
    bool readOnly() const override;
    void setReadOnly(bool readOnly) override;
    motion::MemoBackground background() const override { return m_background; }
    void setBackground(motion::MemoBackground background) override;

    QPlainTextEdit *widget() const { return m_edit; }

private:
    void noteChange(int from, int removed, int added);
    void layOut() const;
    // The block that shows line `index`, and the line's place among the block's lines.
    bool find(int index, QTextBlock &block, int &place) const;

    QPlainTextEdit *m_edit;
    QPointer<RelayoutWatch> m_relayouts;
    // Whether the text has been laid out, and the range changed since.
    mutable bool m_laidOut = false;
    mutable bool m_changed = false;
    int m_changedFrom = 0;
    int m_changedTo = 0;
    QColor m_windowColour;
    motion::MemoBackground m_background = motion::MemoBackground::Window;
};

class QtIndicator : public motion::Indicator
{
public:
    explicit QtIndicator(Shape *shape);

    motion::Colour colour() const override { return m_colour; }
    void setColour(motion::Colour colour) override;

private:
    Shape *m_shape;
    motion::Colour m_colour = motion::Colour::Red;
};

class QtSlider : public motion::Slider
{
public:
    QtSlider(QSlider *slider, ErrorReport &report);

    int position() const override;
    int max() const override;

private:
    QSlider *m_slider;
};

class QtWidthSelector : public motion::WidthSelector
{
public:
    QtWidthSelector(QComboBox *box, ErrorReport &report);

    int itemIndex() const override;
    void setItemIndex(int index) override;
    int tag() const override { return m_tag; }
    void setTag(int tag) override { m_tag = tag; }

private:
    QComboBox *m_box;
    int m_tag = 0;
};
