// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

// A few lines of plain text in a size fixed by their count: a new text only repaints the lines
// that changed. A label would ask the whole window to lay itself out again at every change, which
// for figures that change five times a second costs more than drawing them.
class TextLines : public QWidget
{
    Q_OBJECT

public:
    // `widest` is a line as wide as any the text will hold.
    TextLines(int lines, const QString &widest, QWidget *parent = nullptr);

    void setWidest(const QString &widest);
    void setLines(int lines);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_lines;
    QString m_widest;
    QString m_text;
};
