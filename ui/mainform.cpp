// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mainform.h"

#include "motion/MemoFile.h"
#include "motion/SequenceRunner.h"
#include "platform/FileLocations.h"
#include "platform/Text.h"
#include "port/tavrenio.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/Settings.h"
#include "settings/StartSettings.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Glyphs.h"
#include "ui/Help.h"
#include "ui/HelpBrowser.h"
#include "ui/JpegPicture.h"
#include "ui/MemoEdit.h"
#include "ui/PortInputLines.h"
#include "ui/Shape.h"
#include "ui/TextTranslation.h"
#include "ui/rig/RigWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// The constructor uses the name twice: joined to the executable's folder, and bare as the second
// argument of DataFileLocation.
const char *const PictureFile = "motore.jpg";

// While the form is built, the application's font is the form's own: a field's line control
// lays its first, empty text out in the application's font before the field hands it its own,
// and the desktop's font would be loaded for that alone.
class FormFontWhileBuilding
{
public:
    // m_saved takes the old font in the initialiser list, before the body replaces it. The guard
    // must be a named local, as in build(): a temporary would put the old font back at the end of
    // its own statement.
    explicit FormFontWhileBuilding(const QFont &font)
        : m_saved(QGuiApplication::font())
    {
        QGuiApplication::setFont(font);
    }
    ~FormFontWhileBuilding() { QGuiApplication::setFont(m_saved); }
    // Not copyable: a second guard holding the same saved font would restore it a second time, at
    // whatever moment the copy died.
    FormFontWhileBuilding(const FormFontWhileBuilding &) = delete;
    FormFontWhileBuilding &operator=(const FormFontWhileBuilding &) = delete;

private:
    QFont m_saved;
};

// Hands back the same pointer with its own type, so a call can wrap a `new` and be assigned
// straight to a Design field. The position counts from the widget's parent: a field inside a group
// box has coordinates relative to that box, not to the window.
template<typename W>
W *place(W *widget, const char *name, int x, int y, int w, int h)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A label grows to the right when its text needs more room than the design gave it, as wide as its
// size hint. For a plain one-line text with no frame, margin or indent, that is the width QLabel
// measures in its 2000-pixel box: measured here once, where the size hint lays the text out thrice.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h)
{
    auto *label = place(new QLabel(text, parent), name, x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int needed = 0;
    if (Qt::mightBeRichText(text) || label->frameWidth() != 0 || label->margin() != 0 ||
        label->indent() > 0) {
        needed = label->sizeHint().width();
    } else {
        // The style may still change the label's font when it polishes it, which Qt otherwise puts
        // off until the first show; measured before that, the width could belong to another font.
        label->ensurePolished();
        // Left alignment is turned to the right for a right-to-left text, so the flags are those
        // that fit the text's own direction.
        const Qt::Alignment align = QStyle::visualAlignment(
            text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, label->alignment());
        // Only the width of the rectangle is read, and centring would merely shift it.
        const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
        needed = label->fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text).width();
    }
    // The label can grow but not shrink: a text narrower than the design keeps the design's width.
    // The width is settled with the text and font of this moment; a later setText or setFont does
    // not come back here.
    if (needed > w)
        label->resize(needed, h);
    return label;
}

// Made empty, and given its text once it is all set, so that the text is laid out once.
QLineEdit *edit(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h)
{
    auto *edit = place(new QLineEdit(parent), name, x, y, w, h);
    // The limit stands before the text arrives, because QLineEdit cuts a text to the limit in
    // force when it is set.
    edit->setMaxLength(32767);
    edit->setText(text);
    return edit;
}

// The hexadecimal fields: fixed-pitch font on the inactive-caption-text background. The text
// comes once the font is set, to be laid out in that font alone.
QLineEdit *hexEdit(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                   int h)
{
    QLineEdit *field = edit(parent, name, QString(), x, y, w, h);
    field->setFont(fonts::mono(11));
    // palette() gives the field's present colours; the changed copy has no effect until setPalette
    // hands it back.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colours::InactiveCaptionText);
    field->setPalette(palette);
    field->setText(text);
    return field;
}

// A field named, for a screen reader, after the label that stands by it: the label's text
// without the colon that ends it. The label is its buddy too, which the accessibility tree
// follows where the two share a parent.
void nameBy(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    // Trimmed at both ends of the work: "Sequenza istruzioni :" loses its colon and becomes
    // "Sequenza istruzioni ", and the last trim takes off the space that stood before the colon. A
    // text with no colon passes through unchanged.
    QString name = label->text().trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    field->setAccessibleName(name.trimmed());
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                    int h, const char *glyph = nullptr)
{
    // An ampersand in the text makes the next letter an Alt shortcut, so two buttons of this
    // window must not share a letter; build() settles the one clash.
    auto *button = place(new QPushButton(text, parent), name, x, y, w, h);
    // The glyph is a bare name: "retry" becomes ":/glyphs/retry.png". With a null glyph the button
    // has text alone.
    if (glyph)
        button->setIcon(glyphs::icon(QStringLiteral(":/glyphs/%1.png").arg(QLatin1String(glyph))));
    return button;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                    int h)
{
    return place(new QCheckBox(text, parent), name, x, y, w, h);
}

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &title, int x, int y, int w,
                    int h)
{
    return place(new QGroupBox(title, parent), name, x, y, w, h);
}

// A gear, drawn: no icon theme is sure to be there.
QIcon gearIcon()
{
    QIcon icon;
    // Drawn anew at three sizes, so that the icon has a sharp pixmap near the size the style asks
    // for instead of one scaled picture.
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle of the pixmap, so the points below are plain polar
        // coordinates around the hub.
        painter.translate(size / 2.0, size / 2.0);
        const double outer = size * 0.48;
        const double inner = size * 0.34;
        QPainterPath gear;
        constexpr int Teeth = 8;
        // Four points make a tooth, 32 in all, 11.25 degrees apart. Points 1 and 2 of each four
        // lie on the outer circle and points 0 and 3 on the inner one. For the first tooth the
        // outer pair stands at 5.625 and 16.875 degrees; at size 16 the two radii are 7.68 and
        // 5.44.
        for (int i = 0; i < Teeth * 4; ++i) {
            const double angle = (i - 0.5) * 3.14159265358979 * 2 / (Teeth * 4);
            const double radius = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
            const QPointF point(radius * std::cos(angle), radius * std::sin(angle));
            if (i == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(0, 0), size * 0.14, size * 0.14);
        // The small circle lies inside the outline, so with odd-even filling its area counts as
        // outside and stays transparent: the hole of the hub.
        gear.setFillRule(Qt::OddEvenFill);
        painter.fillPath(gear, QColor(70, 70, 70));
        // The painter must let go of the pixmap before the icon takes it; it would otherwise still
        // be active on it until the end of the loop's body.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// "/opt/app/prog" gives "/opt/app". A path with no slash, the empty one that modulePath() returns
// on failure included, gives ".". "/prog" gives an empty string, which the slash added by the
// constructor turns back into the root.
std::string executableFolder(const std::string &modulePath)
{
    const std::size_t slash = modulePath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : modulePath.substr(0, slash);
}

} // namespace

// The window's controls in the order of its design, which is their creation order.
struct TMain::Design
{
    // Plain pointers without initialisers: build() has to assign every one before the struct is
    // returned, and a field added here needs its line there. The widgets belong to their Qt
    // parents, not to this struct.
    Shape *Shape2;
    QLabel *Label12;
    QLabel *Label13;
    Shape *Shape1;
    QLabel *Label5;
    QGroupBox *GroupBox1;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Image1;
    QLineEdit *ePort;
    // Hidden in build(), but still handed to the motor panel and given its index and tag in
    // FormCreate(), so it cannot simply be dropped. The same holds for cbDirect and abil as far as
    // the panel is concerned.
    QComboBox *coDataType;
    QStatusBar *sbBar;
    QLabel *sbText;
    QToolButton *sbSettings;
    QCheckBox *cbDirect;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QGroupBox *GroupBox2;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QSlider *TrackBar1;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn3;
    QLineEdit *Edit6;
    QLineEdit *Edit7;
    QPushButton *Button2;
    QGroupBox *GroupBox3;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label10;
    QPushButton *Button3;
    QPushButton *Button4;
    QLineEdit *Edit8;
    QLineEdit *Edit9;
    QLineEdit *Edit5;
    QPushButton *BitBtn6;
    QPushButton *BitBtn2;
    QPushButton *Button1;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    QPushButton *BitBtn7;
    QPushButton *BitBtn8;
    QCheckBox *CheckBox3;
    QCheckBox *CheckBox4;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn9;
    QCheckBox *abil;
};

// Runs from the constructor's initialiser list: it may use the QWidget base of the form, but not
// the adapters, which are made afterwards from the pointers it returns.
TMain::Design *TMain::build(TMain *form)
{
    auto *d = new Design;
    form->setObjectName(QStringLiteral("Main"));
    form->setWindowTitle(QStringLiteral("Moradel - v.2.0b"));
    // With CustomizeWindowHint the title bar gets just the parts named here. There is no maximise
    // button, in keeping with the fixed size below.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    form->setWindowIcon(glyphs::icon(QStringLiteral(":/moradel.png")));
    // The controls stand at absolute positions with no layout to move them, so the size must not
    // change.
    form->setFixedSize(398, 410);
    form->setFont(fonts::sans(11));
    // A local that lasts until build() returns, so the controls below are created under the form's
    // font and the application's own font comes back afterwards.
    const FormFontWhileBuilding formFont(form->font());

    // Among widgets of one parent, a later one lies above an earlier one. This white band is
    // created first so that the title, made next, shows on top of it.
    d->Shape2 = place(new Shape(Shape::Kind::Rectangle, form), "Shape2", 0, 0, 401, 17);
    d->Shape2->setBrush(Qt::white);
    d->Shape2->setPen(Qt::NoPen);

    d->Label12 = label(form, "Label12", tr("SEQUENZE AUTOMATICHE MOVIMENTO Motori Passo-Passo   "),
                       8, 0, 395, 16);
    d->Label12->setFont(fonts::sans(13, true, true));
    QPalette titlePalette = d->Label12->palette();
    titlePalette.setColor(QPalette::WindowText, colours::GradientActiveCaption);
    d->Label12->setPalette(titlePalette);

    d->Label13 = label(form, "Label13", tr("Sequenza istruzioni :"), 8, 264, 97, 13);
    d->Shape1 = place(new Shape(Shape::Kind::Circle, form), "Shape1", 320, 260, 12, 12);
    d->Label5 = label(form, "Label5", tr("Motore ON"), 336, 260, 52, 13);

    d->GroupBox1 = groupBox(form, "GroupBox1", tr("Impostazioni"), 8, 24, 177, 121);
    d->Label3 = label(d->GroupBox1, "Label3", tr("Sequenza passi in esadecimale"), 8, 60, 148, 13);
    d->Label4 = label(d->GroupBox1, "Label4", tr("Indirizzo porta:"), 56, 28, 68, 13);
    // Empty for now: the constructor puts the picture in if it can load one.
    d->Image1 = place(new QLabel(d->GroupBox1), "Image1", 8, 16, 41, 41);
    d->Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The field lies inside the area of GroupBox1 (x 8 to 185, y 24 to 145) but is a child of the
    // form, so its coordinates are the window's. It is visible because it is created after the
    // box; made before it, it would be covered. Edit1 to Edit7 stand over their boxes in the same
    // way.
    d->ePort = hexEdit(form, "ePort", QStringLiteral("378"), 142, 49, 35, 22);
    nameBy(d->Label4, d->ePort);

    d->coDataType = place(new QComboBox(form), "coDataType", 182, 20, 81, 21);
    d->coDataType->addItems(
        {QStringLiteral("Byte "), QStringLiteral("Word"), QStringLiteral("Dword ")});
    // Nothing is chosen until FormCreate() selects the first entry.
    d->coDataType->setCurrentIndex(-1);
    d->coDataType->hide();

    d->sbBar = place(new QStatusBar(form), "sbBar", 0, 391, 398, 19);
    d->sbBar->setSizeGripEnabled(false);
    d->sbText = new QLabel(d->sbBar);
    // The stretch of 1 lets the text take the width that the button at the right end leaves free.
    d->sbBar->addWidget(d->sbText, 1);
    // The rig's settings window, at the right end.
    d->sbSettings = new QToolButton(d->sbBar);
    d->sbSettings->setObjectName(QStringLiteral("sbSettings"));
    d->sbSettings->setText(tr("Impostazioni"));
    d->sbSettings->setIcon(gearIcon());
    d->sbSettings->setToolButtonStyle(Qt::ToolButtonIconOnly);
    d->sbSettings->setAutoRaise(true);
    d->sbSettings->setAccessibleName(tr("Impostazioni"));
    // Reached by its shortcut: the Tab order stays the design's.
    d->sbSettings->setFocusPolicy(Qt::NoFocus);
    const QKeySequence settingsKey(Qt::CTRL | Qt::Key_Comma);
    //: The gear button's tooltip: %1 its keyboard shortcut.
    d->sbSettings->setToolTip(
        tr("Impostazioni (%1)").arg(settingsKey.toString(QKeySequence::NativeText)));
    d->sbBar->addPermanentWidget(d->sbSettings);
    connect(d->sbSettings, &QToolButton::clicked, form, &TMain::openRigWindow);
    // The shortcut is a child of the form, so it works wherever the focus is in the window, though
    // the button itself takes none. Both lead to the same slot.
    auto *settingsShortcut = new QShortcut(settingsKey, form);
    connect(settingsShortcut, &QShortcut::activated, form, &TMain::openRigWindow);

    d->cbDirect = checkBox(form, "cbDirect", QStringLiteral("Direct"), 184, 55, 57, 18);
    d->cbDirect->hide();

    d->Edit1 = hexEdit(form, "Edit1", QStringLiteral("00"), 24, 109, 25, 22);
    d->Edit2 = hexEdit(form, "Edit2", QStringLiteral("00"), 64, 109, 25, 22);
    d->Edit3 = hexEdit(form, "Edit3", QStringLiteral("00"), 104, 109, 25, 22);
    d->Edit4 = hexEdit(form, "Edit4", QStringLiteral("00"), 144, 109, 25, 22);
    // One label stands over the four phases: each is named after it and its place.
    int phase = 0;
    // The counter is raised before it is used, so the names run from phase 1 to phase 4 in the
    // order of this list.
    for (QLineEdit *field : {d->Edit1, d->Edit2, d->Edit3, d->Edit4})
        field->setAccessibleName(tr("Sequenza passi in esadecimale, fase %1").arg(++phase));

    d->GroupBox2 = groupBox(form, "GroupBox2", tr(" Movimento continuo "), 192, 64, 201, 193);
    d->Label6 = label(d->GroupBox2, "Label6", QStringLiteral("Vmin"), 8, 160, 23, 13);
    d->Label7 = label(d->GroupBox2, "Label7", QStringLiteral("Vmax"), 168, 160, 26, 13);
    d->Label8 = label(d->GroupBox2, "Label8", tr("Tempo di ritardo a Vmax :"), 16, 100, 120, 13);
    d->TrackBar1 = place(new QSlider(Qt::Horizontal, d->GroupBox2), "TrackBar1", 8, 128, 185, 33);
    // Ticks fall at 0, 10, 20, 30, 40 and 50; an arrow key moves the slider by 1 and a page step
    // by 2.
    d->TrackBar1->setRange(0, 50);
    d->TrackBar1->setValue(0);
    d->TrackBar1->setTickPosition(QSlider::TicksBelow);
    d->TrackBar1->setTickInterval(10);
    d->TrackBar1->setSingleStep(1);
    d->TrackBar1->setPageStep(2);
    d->TrackBar1->setAccessibleName(tr("Velocità, da Vmin a Vmax"));
    d->CheckBox1 = checkBox(d->GroupBox2, "CheckBox1", QStringLiteral("ON"), 16, 24, 97, 17);
    d->CheckBox2 = checkBox(d->GroupBox2, "CheckBox2", tr("Inverti moto"), 112, 24, 81, 17);
    d->BitBtn1 = button(d->GroupBox2, "BitBtn1", tr("&Avvia"), 16, 56, 73, 33, "retry");
    d->BitBtn1->setEnabled(false);
    d->BitBtn3 = button(d->GroupBox2, "BitBtn3", QStringLiteral("&STOP"), 112, 56, 73, 33, "no");

    d->Edit6 = edit(form, "Edit6", QStringLiteral("2"), 336, 160, 33, 21);
    nameBy(d->Label8, d->Edit6);
    d->Edit7 = edit(form, "Edit7", QStringLiteral("100"), 280, 224, 33, 21);
    // Between "Vmin" and "Vmax", with no label of its own; its tooltip gives the unit.
    d->Edit7->setAccessibleName(tr("Tempo di ritardo corrente"));
    d->Edit7->setToolTip(tr("Tempo di ritardo corrente in ms"));
    d->Button2 = button(form, "Button2", tr("Azzera porta"), 192, 32, 73, 25);

    d->GroupBox3 = groupBox(form, "GroupBox3", tr(" Movimento passi "), 8, 152, 177, 105);
    d->Label1 = label(d->GroupBox3, "Label1", tr("Tempo ritardo"), 56, 24, 65, 13);
    d->Label2 = label(d->GroupBox3, "Label2", tr("N° passi"), 72, 50, 39, 13);
    d->Label10 = label(d->GroupBox3, "Label10", tr("Passo corrente"), 64, 74, 71, 13);
    d->Button3 = button(d->GroupBox3, "Button3", QStringLiteral("+"), 16, 24, 25, 25);
    d->Button4 = button(d->GroupBox3, "Button4", QStringLiteral("-"), 16, 64, 25, 25);
    d->Edit8 = edit(d->GroupBox3, "Edit8", QStringLiteral("1"), 120, 48, 41, 21);
    d->Edit9 = edit(d->GroupBox3, "Edit9", QStringLiteral("0"), 144, 72, 17, 21);
    d->Edit9->setEnabled(false);
    nameBy(d->Label2, d->Edit8);
    nameBy(d->Label10, d->Edit9);
    d->Edit5 = edit(form, "Edit5", QStringLiteral("1"), 136, 176, 33, 21);
    nameBy(d->Label1, d->Edit5);

    d->BitBtn6 = button(form, "BitBtn6", QStringLiteral("&Help"), 336, 32, 57, 25, "help");
    d->BitBtn2 = button(form, "BitBtn2", tr("&Salva ed Esci"), 264, 344, 105, 33, "exit");
    // Alt+S belongs to "&STOP", which comes first; the letter stays underlined here. A translation
    // whose letter is its own keeps it.
    if (d->BitBtn2->shortcut() == d->BitBtn3->shortcut())
        d->BitBtn2->setShortcut(QKeySequence());
    d->Button1 = button(form, "Button1", QStringLiteral("About..."), 272, 32, 57, 25);
    d->BitBtn4 = button(form, "BitBtn4", QStringLiteral("Clear all"), 77, 352, 73, 25, "cancel");
    d->BitBtn4->setEnabled(false);
    d->BitBtn5 = button(form, "BitBtn5", QStringLiteral(" Load"), 240, 280, 73, 25, "load");
    d->BitBtn7 = button(form, "BitBtn7", tr("Avvia"), 320, 280, 75, 25, "yes");
    d->BitBtn7->setEnabled(false);
    d->BitBtn7->setDefault(true); // the look of the default button; keyPressEvent does the rest
    d->BitBtn8 = button(form, "BitBtn8", tr("Ferma"), 320, 304, 75, 25, "no");
    d->BitBtn8->setEnabled(false);
    d->CheckBox3 = checkBox(form, "CheckBox3", tr("Ripeti ciclo"), 160, 356, 73, 17);
    d->CheckBox4 = checkBox(form, "CheckBox4", tr("Edit mod"), 8, 356, 65, 17);

    d->Memo1 = place(new MemoEdit(form), "Memo1", 8, 280, 225, 65);
    d->Memo1->setReadOnly(true);
    d->Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    d->Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the memo for the next control instead of typing a tab character, which keeps the
    // chain of controls below unbroken in edit mode too.
    d->Memo1->setTabChangesFocus(true);
    d->Memo1->setFont(fonts::sans(11, true));
    QPalette memoPalette = d->Memo1->palette();
    memoPalette.setColor(QPalette::Text, QColor(255, 0, 0));
    d->Memo1->setPalette(memoPalette);
    nameBy(d->Label13, d->Memo1);

    d->BitBtn9 = button(form, "BitBtn9", tr(" Salva"), 240, 304, 73, 25, "salva");
    d->abil = checkBox(form, "abil", QStringLiteral("abil"), 336, 320, 49, 17);
    d->abil->hide();

    // The order in which Tab walks the controls: each parent's children by their tab order.
    const QList<QWidget *> tabs = {
        d->coDataType, d->ePort,   d->cbDirect,  d->Edit1,     d->Edit2,     d->Edit3,
        d->Edit4,      d->Edit5,   d->TrackBar1, d->CheckBox1, d->CheckBox2, d->BitBtn1,
        d->BitBtn3,    d->Edit6,   d->Edit7,     d->Button2,   d->Button3,   d->Button4,
        d->Edit8,      d->Edit9,   d->BitBtn6,   d->BitBtn2,   d->Button1,   d->BitBtn4,
        d->BitBtn5,    d->BitBtn7, d->BitBtn8,   d->CheckBox3, d->CheckBox4, d->Memo1,
        d->BitBtn9,    d->abil};
    // Each call puts the second widget right after the first, so the chain must be built from the
    // front, pair by pair.
    for (qsizetype i = 1; i < tabs.size(); ++i)
        QWidget::setTabOrder(tabs[i - 1], tabs[i]);
    // The containers take no focus themselves; Tab goes straight to the fields.
    for (QWidget *w : {static_cast<QWidget *>(d->GroupBox1), static_cast<QWidget *>(d->GroupBox2),
                       static_cast<QWidget *>(d->GroupBox3), static_cast<QWidget *>(d->sbBar)})
        w->setFocusPolicy(Qt::NoFocus);
    // The window is not shown yet: Qt remembers the choice and gives the field the focus when the
    // window becomes active.
    d->ePort->setFocus();
    return d;
}

// With `pauses` null the window waits through its own pump; with `settings` null it reads the
// settings file itself. The settings are used during construction alone, whereas a pump passed in
// has to live as long as the window, since the motor panel and the closing logic work with it.
TMain::TMain(platform::WinApi &api, DriverNotes notes, QWidget *parent, motion::MessagePump *pauses,
             const settings::StartSettings *settings)
    : QWidget(parent)
    , m_api(api)
    , m_notes(std::move(notes))
    , m_d(build(this))
    , ePort(m_d->ePort, true)
    , Edit1(m_d->Edit1, true)
    , Edit2(m_d->Edit2, true)
    , Edit3(m_d->Edit3, true)
    , Edit4(m_d->Edit4, true)
    , Edit5(m_d->Edit5)
    , Edit6(m_d->Edit6)
    , Edit7(m_d->Edit7)
    , Edit8(m_d->Edit8)
    , Edit9(m_d->Edit9)
    , coDataType(m_d->coDataType, m_report)
    , cbDirect(m_d->cbDirect, m_report)
    , CheckBox1(m_d->CheckBox1, m_report)
    , CheckBox2(m_d->CheckBox2, m_report)
    , CheckBox3(m_d->CheckBox3, m_report)
    , CheckBox4(m_d->CheckBox4, m_report)
    , abil(m_d->abil, m_report)
    , TrackBar1(m_d->TrackBar1, m_report)
    , BitBtn1(m_d->BitBtn1, m_report)
    , BitBtn2(m_d->BitBtn2, m_report)
    , BitBtn3(m_d->BitBtn3, m_report)
    , BitBtn4(m_d->BitBtn4, m_report)
    , BitBtn5(m_d->BitBtn5, m_report)
    , BitBtn6(m_d->BitBtn6, m_report)
    , BitBtn7(m_d->BitBtn7, m_report)
    , BitBtn8(m_d->BitBtn8, m_report)
    , BitBtn9(m_d->BitBtn9, m_report)
    , Button1(m_d->Button1, m_report)
    , Button2(m_d->Button2, m_report)
    , Button3(m_d->Button3, m_report)
    , Button4(m_d->Button4, m_report)
    , Memo1(m_d->Memo1)
    , Timer1(m_report, 1000)
    , Timer2(m_report, 500)
    , Shape1(m_d->Shape1)
    , OpenDialog1(QtFileDialog::Kind::Open, this)
    , SaveDialog1(QtFileDialog::Kind::Save, this)
{
    // Four characters hold a hexadecimal address up to FFFF. The limit is set before FormCreate()
    // fills in the stored address.
    ePort.setMaxLength(4);
    Memo1.setText("\r\n");
    const QImage picture = LoadJpegPicture(QString::fromStdString(platform::DataFileLocation(
        executableFolder(modulePath()) + "/" + PictureFile, PictureFile)));
    // A picture that is absent or cannot be read leaves the label empty, without a message.
    if (!picture.isNull())
        m_d->Image1->setPixmap(QPixmap::fromImage(picture));

    // One pump for both the motor panel and m_closing below: the object that handles a close
    // request must share the pump through which a running motion pauses.
    motion::MessagePump &pausesThrough = pauses ? *pauses : pump;
    // The panel works on the adapters, not on the Qt widgets, and so knows nothing of this window.
    // Designated initialisers have to follow the order in which Panel declares its members.
    // BitBtn2, BitBtn6 and Button1 are left out: the form handles them itself just below.
    m_motorPanel = std::make_unique<motion::MotorPanel>(motion::Panel{.ePort = ePort,
                                                                      .Edit1 = Edit1,
                                                                      .Edit2 = Edit2,
                                                                      .Edit3 = Edit3,
                                                                      .Edit4 = Edit4,
                                                                      .Edit5 = Edit5,
                                                                      .Edit6 = Edit6,
                                                                      .Edit7 = Edit7,
                                                                      .Edit8 = Edit8,
                                                                      .Edit9 = Edit9,
                                                                      .coDataType = coDataType,
                                                                      .cbDirect = cbDirect,
                                                                      .CheckBox1 = CheckBox1,
                                                                      .CheckBox2 = CheckBox2,
                                                                      .CheckBox3 = CheckBox3,
                                                                      .CheckBox4 = CheckBox4,
                                                                      .abil = abil,
                                                                      .TrackBar1 = TrackBar1,
                                                                      .BitBtn1 = BitBtn1,
                                                                      .BitBtn3 = BitBtn3,
                                                                      .BitBtn4 = BitBtn4,
                                                                      .BitBtn5 = BitBtn5,
                                                                      .BitBtn7 = BitBtn7,
                                                                      .BitBtn8 = BitBtn8,
                                                                      .BitBtn9 = BitBtn9,
                                                                      .Button2 = Button2,
                                                                      .Button3 = Button3,
                                                                      .Button4 = Button4,
                                                                      .Memo1 = Memo1,
                                                                      .Timer1 = Timer1,
                                                                      .Timer2 = Timer2,
                                                                      .Shape1 = Shape1,
                                                                      .OpenDialog1 = OpenDialog1,
                                                                      .SaveDialog1 = SaveDialog1,
                                                                      .pump = pausesThrough,
                                                                      .output = m_outputPort},
                                                        api);
    BitBtn2.clicked.setHandler([this] { btnExitClick(); });
    Button1.clicked.setHandler([this] { Button1Click(); });
    BitBtn6.clicked.setHandler([this] { BitBtn6Click(); });
    m_closing = std::make_unique<motion::Closing>(pausesThrough);
    // The report gets a bare pointer while m_closing keeps the object; the destructor takes the
    // pointer back.
    m_report.setClosing(m_closing.get());
    // The other half of a close that closeEvent() had to put off: the report signals when it is
    // due, and closeNow() carries it out.
    connect(&m_report, &ErrorReport::closeDue, this, &TMain::closeNow);
    // The filters feed eventFilter(): the shortcut of the STOP button, and tooltips and double
    // clicks on the status bar. The text label needs its own because it covers most of the bar and
    // receives the mouse there first.
    m_d->BitBtn3->installEventFilter(this);
    m_d->sbBar->installEventFilter(this);
    m_d->sbText->installEventFilter(this);

    // Lent to FormCreate() for this one call and cleared right after, so that no pointer to the
    // caller's object stays behind. FormCreate() comes this late because it needs the motor panel.
    m_startSettings = settings;
    m_report.run([this] { FormCreate(); });
    m_startSettings = nullptr;
    // The designed position; showEvent() corrects it at the first show if the window would stick
    // out of the screen.
    move(DesignedLeft, DesignedTop);
}

TMain::~TMain()
{
    // The widgets, and the About window, go before the adapters and the report they call.
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Left to Qt, the children would die in the QWidget destructor, after the members of this
    // class are gone. The list is a copy, so it does not shift while each deleted widget leaves
    // its parent.
    qDeleteAll(children);
    // m_closing is about to be destroyed with the other members, and the report must not keep a
    // pointer to it.
    m_report.setClosing(nullptr);
}

// Returns an empty string when the call reports failure with 0; executableFolder() then falls back
// to the current folder.
std::string TMain::modulePath() const
{
    char path[4096] = {};
    if (m_api.GetModuleFileNameA(0, path, sizeof path) == 0)
        return {};
    // The length is searched within the buffer alone, so a path that fills it without a
    // terminating zero does not run past its end.
    return std::string(path, strnlen(path, sizeof path));
}

// Both the reading in FormCreate() and the saving in btnExitClick() go through this one path, so
// what is saved at exit is what the next start finds.
std::string TMain::settingsPath() const
{
    return settings::SettingsLocation(modulePath());
}

void TMain::FormCreate()
{
    // One read of the file for the six keys and the rig's sections.
    const settings::StartSettings loaded =
        m_startSettings ? *m_startSettings : settings::LoadStartSettings(settingsPath());
    const settings::SettingsTexts &texts = loaded.texts;
    ePort.setText(texts.ePort);
    Edit1.setText(texts.Edit1);
    Edit2.setText(texts.Edit2);
    Edit3.setText(texts.Edit3);
    Edit4.setText(texts.Edit4);
    Edit6.setText(texts.Edit6);
    // The three sections reach the panel before writeRestAtStart() below, so that the first write
    // to the port already goes by the rig's configuration. Any of them may refuse motion, and
    // their names appear in the status bar in this order.
    loadOutputSettings(loaded.output);
    loadMotorSettings(loaded.motor);
    loadInputSettings(loaded.inputs);
    coDataType.setItemIndex(0);
    coDataType.setTag(2);
    // Must be read before showDriverState(), which chooses its text by it.
    m_driverOpened = tavrenio::DriverOpened();
    m_motorPanel->writeRestAtStart();
    showDriverState();
}

void TMain::loadOutputSettings(const settings::OutputSettings &output)
{
    // The configuration is handed over even if some lines of the section were wrong; it is the
    // refusal further down that keeps the motor still.
    m_motorPanel->setOutputConfig(output.config);
    const int unit = output.config.unitMicroseconds;
    // build() has already set the tooltip for milliseconds, which are 1000 µs, so only another
    // unit needs a new text: with a unit of 100 it reads "in unità di 100 µs".
    if (unit != 1000)
        m_d->Edit7->setToolTip(tr("Tempo di ritardo corrente in unità di %1 µs").arg(unit));
    if (output.lines.empty())
        return;
    // A section read in part would drive a rig the user did not describe: nothing moves until it
    // is mended. Said once the window shows, through the report's box, as any failure is shown.
    refuseMotionForRig(settings::OutputSection, output.report(true));
}

// Ends in one of three ways: wrong lines refuse motion, a section with no switch configured
// changes nothing more, and otherwise a reader and its polling timer are set up.
void TMain::loadInputSettings(const settings::InputSettings &inputs)
{
    m_motorPanel->setInputConfig(inputs.config);
    if (!inputs.lines.empty()) {
        refuseMotionForRig(settings::InputSection, inputs.report());
        return;
    }
    if (!inputs.config.any())
        return;
    // The reader gets a function instead of the address itself, so each call of it yields what the
    // port field holds at that moment, edits included.
    m_inputLines = std::make_unique<PortInputLines>([this] { return ePort.text(); }, inputs.config);
    // The panel borrows the reader; m_inputLines owns it and must outlast that use.
    m_motorPanel->setInputLines(m_inputLines.get());
    auto *timer = new QTimer(this);
    // `before` and `held` live in the lambda and last from one tick to the next. The bar's text is
    // saved on the first tick with a refusal only; on the following ones the bar already shows the
    // refusal, and saving again would lose the original. The first tick without a refusal puts the
    // saved text back.
    connect(timer, &QTimer::timeout, this, [this, before = QString(), held = false]() mutable {
        m_motorPanel->pollInputs();
        const std::optional<platform::Text> refusal = m_motorPanel->inputs().refusal();
        if (refusal && !held)
            before = m_d->sbText->text();
        if (refusal)
            m_d->sbText->setText(TranslateText(*refusal));
        else if (held)
            m_d->sbText->setText(before);
        held = refusal.has_value();
    });
    // Twenty polls a second. The timer is a child of the form and runs until the form goes, so
    // this point must be reached once at most; takeRig() sees to that by testing m_inputLines.
    timer->start(50);
}

void TMain::loadMotorSettings(const settings::MotorSettings &motor)
{
    m_motorPanel->setMotorConfig(motor.config);
    if (motor.lines.empty())
        return;
    refuseMotionForRig(settings::MotorSection, motor.report(true));
}

// Called once for each wrong section. The refusals add up: the panel gets all the reports so far,
// one under the other, in place of the text it had, while the message box queued here shows just
// the new one.
void TMain::refuseMotionForRig(const char *section, const platform::Text &report)
{
    m_refusedSections << QLatin1Char('[') + QString::fromUtf8(section) + QLatin1Char(']');
    m_refusalReports.push_back(report);
    m_motorPanel->refuseMotion(platform::Text::Join(m_refusalReports, "\n"));
    // A zero delay puts the box off until the event loop runs, after the constructor has returned.
    // The report is captured by value, as the caller's is gone by then, and with the form as
    // context the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this, report] {
        m_report.run([&report] { throw platform::TextError(report); });
    });
}

// Puts a new rig to work without a restart of the program: configurations first, then the input
// reader, the texts and the refusal, and the driver last if asked.
void TMain::takeRig(const platform::OutputConfig &output, const platform::MotorConfig &motor,
                    const platform::InputConfig &inputs, bool restartDriver)
{
    // While a handler runs, the request is dropped whole: no configuration changes and rigTaken()
    // is not emitted, so a motion in progress keeps the rig it began with.
    if (handlerRunning())
        return;
    m_motorPanel->setOutputConfig(output);
    m_motorPanel->setMotorConfig(motor);
    m_motorPanel->setInputConfig(inputs);
    // The reader knows which lines it reads: a new one for the new switches. Without switches the
    // panel reads nothing, whatever reader it keeps.
    if (inputs.any() && m_inputLines) {
        auto lines = std::make_unique<PortInputLines>([this] { return ePort.text(); }, inputs);
        // The order matters: the panel is turned to the new reader first, because the assignment
        // below destroys the old one, to which the panel would otherwise still point. The polling
        // timer goes on as it is and needs no change.
        m_motorPanel->setInputLines(lines.get());
        m_inputLines = std::move(lines);
    } else if (inputs.any()) {
        // The first switches: the reader and its polling between motions.
        loadInputSettings(settings::InputSettings{inputs, {}, false, {}});
    }
    const int unit = output.unitMicroseconds;
    // Unlike at the start, the text for milliseconds is set too, since the previous rig may have
    // left another unit in the tooltip.
    m_d->Edit7->setToolTip(unit != 1000
                               ? tr("Tempo di ritardo corrente in unità di %1 µs").arg(unit)
                               : tr("Tempo di ritardo corrente in ms"));
    // The window applies only sections that read without a problem: a refusal for a wrong
    // section of the file ends with the rig that mends it.
    if (!m_refusedSections.isEmpty()) {
        // The names and the reports are cleared together, as they are filled together; a report
        // left behind would come back in the next joined refusal.
        m_refusedSections.clear();
        m_refusalReports.clear();
        m_motorPanel->allowMotion();
        showDriverState();
    }
    // Emitted once the panel has the new rig but before any restart of the driver, so a receiver
    // called directly still finds the old driver state.
    emit rigTaken();
    if (!restartDriver)
        return;
    // The driver is removed before it is set up again, and its state is read afresh afterwards,
    // because the status text and its tooltip depend on m_driverOpened.
    tavrenio::StopAndRemoveDriver();
    tavrenio::initialization(m_api);
    m_driverOpened = tavrenio::DriverOpened();
    showDriverState();
}

// Writes the bar's text from nothing each time, so a refusal that has ended disappears from it.
// With two wrong sections X and Y the text ends in "Fermo: [X], [Y] da correggere".
void TMain::showDriverState()
{
    m_d->sbText->setText(m_driverOpened ? tr("Driver avviato con successo !")
                                        : tr("Non è possibile avviare il driver. "
                                             "Qualcosa è sbagliato !"));
    // While the rig's sections are wrong, the bar says that nothing moves.
    if (!m_refusedSections.isEmpty())
        m_d->sbText->setText(m_d->sbText->text() + QLatin1Char(' ') +
                             tr("Fermo: %1 da correggere").arg(m_refusedSections.join(", ")));
    showDriverNotes();
}

void TMain::openRigWindow()
{
    // Created at the first request and kept for the next ones. As a child of the form it is
    // deleted by the destructor; the window flag makes it a window of its own all the same.
    if (!m_rigWindow) {
        m_rigWindow = new RigWindow(*this, {}, this);
        m_rigWindow->setWindowFlag(Qt::Window);
    }
    m_rigWindow->open();
}

void TMain::showDriverNotes()
{
    // With a source set, the notes are fetched again at every call, so the tooltip follows the
    // driver's present state; without one, the notes given to the constructor stay in use.
    if (m_notesSource)
        m_notes = m_notesSource();
    QString tip = TranslateText(m_driverOpened ? m_notes.description : m_notes.failure);
    // A refusal of motion goes on a line of its own under the driver's note, whether or not the
    // driver opened.
    if (const auto &refusal = m_motorPanel->motionRefusal())
        tip += QLatin1Char('\n') + TranslateText(*refusal);
    m_d->sbBar->setToolTip(tip);
}

void TMain::btnExitClick()
{
    // The same six fields that FormCreate() fills, in the order SaveSettings takes them. The
    // delays in Edit5 and Edit7 and the step count in Edit8 are not stored.
    settings::SaveSettings(settingsPath(), {ePort.text(), Edit1.text(), Edit2.text(), Edit3.text(),
                                            Edit4.text(), Edit6.text()});
    m_motorPanel->sequence().saveWorkingFile();
    // Comes last, after both files are written. It passes through closeEvent(), which may put the
    // closing off.
    close();
}

void TMain::Button1Click()
{
    // Without an About window the button does nothing.
    if (!m_form1)
        return;
    m_form1->show();
    // If the window is already open behind another one, show() alone would not bring it forward.
    m_form1->raise();
}

void TMain::BitBtn6Click()
{
    ShowHelp(this, modulePath());
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's own mnemonic animates the click and presses the button 100 ms later, while a run goes
    // on writing phases: Alt+S stops at once.
    if (watched == m_d->BitBtn3 && event->type() == QEvent::Shortcut) {
        if (m_d->BitBtn3->isEnabled())
            m_d->BitBtn3->click();
        return true;
    }
    // Renews the tooltip just before Qt shows it; the event is passed on below, since Qt still has
    // to display the text.
    if (watched == m_d->sbBar && event->type() == QEvent::ToolTip)
        showDriverNotes();
    if ((watched == m_d->sbBar || watched == m_d->sbText) &&
        event->type() == QEvent::MouseButtonDblClick) {
        emit statusBarDoubleClicked();
        // Consumed here: a double click on the label that went on to its parent, the bar, would
        // come through this filter again and emit the signal twice.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMain::closeEvent(QCloseEvent *event)
{
    // A handler still runs (a motion inside its pauses): the close waits until it has returned.
    if (!m_closing->requested()) {
        event->ignore();
        return;
    }
    event->accept();
    m_closeAccepted = true;
    emit closed();
}

void TMain::closeNow()
{
    // close() calls closeEvent() before it returns, and that sets the flag again if it accepts.
    // The test below therefore tells whether this very attempt went through, and closed() is
    // emitted by one of the two places, not by both.
    m_closeAccepted = false;
    close();
    // Should Qt deliver no close event for it, the recorded close ends the program all the same.
    if (!m_closeAccepted) {
        hide();
        m_closeAccepted = true;
        emit closed();
    }
}

void TMain::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries the keypad modifier, which must not count as a held key.
    // With Shift, Ctrl or Alt the key is left to QWidget.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    QWidget *focus = focusWidget();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // The memo keeps Enter to itself, for a new line in edit mode and nothing otherwise.
        if (focus == m_d->Memo1 || m_d->Memo1->isAncestorOf(focus))
            return;
        // A focused button is the one that Enter presses.
        if (auto *pressed = qobject_cast<QPushButton *>(focus)) {
            if (pressed->isEnabled() && pressed->isVisible())
                pressed->click();
            return;
        }
        // Everywhere else, an edit field for instance, Enter starts the sequence, provided that
        // BitBtn7 is enabled.
        if (m_d->BitBtn7->isEnabled() && m_d->BitBtn7->isVisible())
            m_d->BitBtn7->click();
        return;
    case Qt::Key_Escape:
        event->accept();
        // Escape presses STOP whichever control has the focus, as long as that control lets the
        // key through to the form.
        if (m_d->BitBtn3->isEnabled() && m_d->BitBtn3->isVisible())
            m_d->BitBtn3->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Moves the frame back by as much as it sticks out. In an area of 1024 by 768 from the origin, a
// frame of 398 by 410 at (900, 500) has its right edge at 1297 and its bottom at 909; it moves by
// 274 and 142 to (626, 358).
QPoint TMain::keepOnScreen(const QRect &frame, const QRect &area)
{
    QPoint place = frame.topLeft();
    if (frame.right() > area.right())
        place.rx() -= frame.right() - area.right();
    if (frame.bottom() > area.bottom())
        place.ry() -= frame.bottom() - area.bottom();
    // Left and top are checked last and so win when the frame is larger than the area: the top
    // left corner with the title bar stays visible, and the rest sticks out at the right or the
    // bottom.
    place.setX(std::max(place.x(), area.left()));
    place.setY(std::max(place.y(), area.top()));
    return place;
}

void TMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at the first show alone; afterwards the window stays where the user has put it.
    if (m_placed)
        return;
    m_placed = true;
    // The screen that contains the designed corner, or else the primary one; with no screen at all
    // the position is left alone.
    const QScreen *screen = QGuiApplication::screenAt(QPoint(DesignedLeft, DesignedTop));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, not the bare window, is what has to fit, and its borders are not known before the
    // window is shown, which is why this is not done in the constructor.
    const QPoint place = keepOnScreen(frameGeometry(), screen->availableGeometry());
    if (place != frameGeometry().topLeft())
        move(place);
}
