// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Help.h"

#include "ui/Colours.h"
#include "ui/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/ShellOpen.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, std::max(w, label->sizeHint().width()), h);
    return label;
}

ClickLabel *link(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h)
{
    auto *link = new ClickLabel(text, parent);
    link->setObjectName(QLatin1String(name));
    link->setGeometry(x, y, w, h);
    link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    link->setWordWrap(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = fonts::sans(13);
    font.setUnderline(true);
    link->setFont(font);
    QPalette palette = link->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    palette.setColor(QPalette::WindowText, colours::Navy);
    link->setPalette(palette);
    link->setAutoFillBackground(true);
    return link;
}

} // namespace

TForm1::TForm1(ErrorReport &report, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_report(report)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("About"));
    setFixedSize(362, 204);
    setFont(fonts::sans(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colours::Cream);
    setPalette(palette);
    setAutoFillBackground(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 8, 345, 137);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 24, 49, 49);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/moradel.png")));

    Label1 = label(this, "Label1", QStringLiteral("Moradel v" MORADEL_VERSION), 144, 20, 86, 13);
    //: The About window's labels are as wide as their Italian texts: no English text wider.
    Label9 = label(this, "Label9", tr("© 2026 Progetto Moradel"), 128, 40, 113, 13);
    Label3 = label(this, "Label3", tr("Accesso alla porta I/O: driver tavrenio"), 72, 76, 238, 13);
    //: Followed by the link to the home page.
    Label6 = label(this, "Label6", tr("Aggiornamenti sul sito: "), 56, 96, 108, 13);
    Label7 = link(this, "Label7", QStringLiteral("moradel.example.org"), 160, 93, 161, 17);
    //: Followed by the link to the interface circuit's site, "Circuiti LPT".
    Label4 = label(this, "Label4", tr("Per il circuito di interfaccia consiglio il sito di "), 24,
                   120, 207, 13);
    Label2 = link(this, "Label2", tr("Circuiti LPT"), 232, 117, 105, 17);

    // The texts that lead to the links stay readable where the links' boxes reach under them.
    Label6->raise();
    Label4->raise();

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(144, 160, 75, 25);
    BitBtn1->setIcon(QIcon(QStringLiteral(":/glyphs/ok.png")));
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { m_report.run([this] { BitBtn1Click(); }); });
    connect(Label7, &ClickLabel::clicked, this,
            [this] { m_report.run([this] { Label5WWWClick(); }); });
    connect(Label2, &ClickLabel::clicked, this,
            [this] { m_report.run([this] { Label4WWWClick(); }); });

    // Centred on the screen once; hidden and shown again, it keeps its place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TForm1::BitBtn1Click()
{
    close();
}

void TForm1::Label5WWWClick()
{
    ShellOpen(QUrl(QString::fromLatin1(web::HomePage)));
}

void TForm1::Label4WWWClick()
{
    ShellOpen(QUrl(QString::fromLatin1(web::InterfaceCircuit)));
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier && BitBtn1->isEnabled()) {
        BitBtn1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
