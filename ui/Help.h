// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QWidget>

class ErrorReport;
class QFrame;
class QPushButton;

// A label that reports a click, like a link.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// The About window: product, version, credits and two links. Created hidden; its button hides it
// again, and it comes back at the same place.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    TForm1(ErrorReport &report, QWidget *parent = nullptr);

    void BitBtn1Click();
    void Label5WWWClick();
    void Label4WWWClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ErrorReport &m_report;
    QFrame *Bevel1;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label9;
    QLabel *Label3;
    QLabel *Label6;
    ClickLabel *Label7;
    QLabel *Label4;
    ClickLabel *Label2;
    QPushButton *BitBtn1;
};
