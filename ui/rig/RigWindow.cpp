// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rig/RigWindow.h"

#include "platform/FileIO.h"
#include "platform/FileLocations.h"
#include "platform/FileRead.h"
#include "platform/OutputConfig.h"
#include "port/tavrenio.h"
#include "settings/InputSettings.h"
#include "settings/ProfileFile.h"
#include "settings/SectionReader.h"
#include "settings/Settings.h"
#include "ui/TextTranslation.h"
#include "ui/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using settings::RigKey;
using settings::RigKeyKind;

// Shows two files, the settings file and the driver file, as tabs of fields and writes the edits
// back to them. reload() reads both into m_loaded and m_loadedDriver, and showValues() puts those
// into the fields. An edit's signal leads to refresh(), which works out the notes, the wiring, the
// ramp figures and the buttons from the fields' present values. apply() writes what differs from
// the loaded values, reloads, and hands the result to the main form once no motion runs. Closing
// goes through mayClose(), which asks about edits that were not applied.
constexpr const char *DriverSection = "driver";
constexpr int PollMs = 100;

const QColor WrongBackground(255, 208, 208);
const QColor WrongText(176, 0, 0);

bool exists(const std::string &path)
{
    struct stat info
    {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Blanks at either end are dropped, so "5 " typed over "5" is no change; fromUtf8() shows a text
// as it stands.
std::string toUtf8(const QString &text)
{
    return text.trimmed().toStdString();
}

// A key's value as the panel takes it: a choice's own word, a default for a key left out.
std::string canonical(const RigKey &key, const std::string &text)
{
    // Two texts with the same canonical form count as the same value, which is what keeps
    // RigField::value() from respelling a key the user left alone.
    switch (key.kind) {
    case RigKeyKind::Choice:
        if (text.empty())
            return key.defaultValue;
        if (const auto index = settings::RigChoice(key, text))
            return key.choices[*index];
        return text;
    case RigKeyKind::Line:
        // Lines are compared in capitals, so a file's "d3" finds the entry "D3". An empty text
        // stays empty and finds the blank entry.
        return QString::fromStdString(text).toUpper().toStdString();
    default:
        return text;
    }
}

// The normal colour is asked of the style's standard palette, because the field's own palette may
// still hold the red of an earlier call.
void markWrong(QWidget *field, bool wrong)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, wrong
                                         ? WrongBackground
                                         : field->style()->standardPalette().color(QPalette::Base));
    field->setPalette(palette);
}

void setNote(QLabel *note, const QString &text, bool wrong)
{
    note->setText(text);
    note->setVisible(!text.isEmpty());
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText,
                     wrong ? WrongText
                           : note->style()->standardPalette().color(QPalette::WindowText));
    note->setPalette(palette);
}

// A picture of a parallel port's connector: which DB-25 pin each data line is.
constexpr int Db25Pin(int line)
{
    return 2 + line;
}

// The 40-pin header of a Raspberry Pi: the physical pin of a BCM GPIO, 0 for none.
int headerPin(std::uint32_t gpio)
{
    // Indexed by the BCM number: GPIO 17 gives pin 11, GPIO 27 gives pin 13. Numbers from 28 up
    // give 0, and wiringText() then names the line without a pin.
    static constexpr int Pins[28] = {27, 28, 3,  5,  7,  29, 31, 26, 24, 21, 19, 23, 32, 33,
                                     8,  10, 36, 11, 12, 35, 38, 40, 15, 16, 18, 22, 37, 13};
    return gpio < 28 ? Pins[gpio] : 0;
}

constexpr const char *FtdiPins[8] = {"TXD", "RXD", "RTS", "CTS", "DTR", "DSR", "DCD", "RI"};

// "STEP (D0)" for a line the rig uses, "D5" for one it leaves.
QString signalName(const std::array<const char *, 8> &names, std::size_t line)
{
    // A name equal to the plain data name marks a line without a signal, and it is not said twice.
    // The caller keeps line below 8.
    const QString data = QStringLiteral("D%1").arg(line);
    const QString name = QLatin1String(names[line]);
    return name == data ? data : QStringLiteral("%1 (%2)").arg(name, data);
}

QString withoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

// One field of the settings file: its key, its widgets and the text the file had. Of edit, combo
// and check just the one that fits kind is set, and editor points to the same widget, so value()
// and show() go by kind. The widgets belong to their Qt parents, not to this struct, and key
// points into the table rig::KeyNamed() answers from.
struct RigWindow::RigField
{
    enum Kind { Edit, Choice, Line, Level };
    const RigKey *key = nullptr;
    Kind kind = Edit;
    QLabel *label = nullptr;
    QWidget *editor = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr;
    QCheckBox *check = nullptr;
    QLabel *note = nullptr;
    std::string original;

    // The text to write for this key. An Edit field gives its trimmed text; the other kinds are
    // compared with original by meaning. With "alto" as default and no key in the file, an
    // unticked box reads "alto", matches the default and gives back the empty original. With "d3"
    // in the file and D3 chosen, "d3" comes back.
    std::string value() const
    {
        std::string current;
        switch (kind) {
        case Edit:
            return toUtf8(edit->text());
        case Choice:
        case Line:
            current = combo->currentData().toString().toStdString();
            break;
        case Level:
            current = check->isChecked() ? "basso" : "alto";
            break;
        }
        // Unchanged keeps the file's own spelling, and a key left out stays out.
        if (canonical(*key, original) == canonical(*key, current))
            return original;
        return current;
    }

    // Puts a loaded text into the field and keeps it as the base for value(). showValues() holds
    // back refresh() meanwhile, since setting a widget can emit its change signal.
    void show(const std::string &text)
    {
        original = text;
        switch (kind) {
        case Edit:
            edit->setText(fromUtf8(text));
            break;
        case Choice:
        case Line: {
            // A word the table does not know stays shown, and wrong, until the user chooses.
            while (combo->count() > combo->property("choices").toInt())
                combo->removeItem(combo->count() - 1);
            const std::string shown = canonical(*key, text);
            int index = combo->findData(fromUtf8(shown));
            if (index < 0) {
                // The added entry carries the raw text as its data, so value() gives the file's
                // own word back while it stays chosen. It stands after the key's own entries, and
                // the count in "choices" lets the next call remove it.
                combo->addItem(fromUtf8(text), fromUtf8(text));
                index = combo->count() - 1;
            }
            combo->setCurrentIndex(index);
            break;
        }
        case Level:
            check->setChecked(canonical(*key, text) == "basso");
            break;
        }
    }
};

// One field of the driver file. The pointer that is set tells its sort: check for a yes or no, a
// fixed combo for port, an editable combo for device and chip, edit for the rest. defaultValue is
// what the field shows for a key the file leaves out.
struct RigWindow::DriverField
{
    std::string key;
    const char *defaultValue = "";
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr; // the back end, or a device chosen among those found
    QCheckBox *check = nullptr;
    std::string original;

    // Gives back original when the field still means what the file says. With no port key,
    // original is empty and the default is "virtual": leaving virtual chosen returns the empty
    // text, and the key stays out. A file with "PPDEV" selects ppdev and gets "PPDEV" back.
    std::string value() const
    {
        std::string current;
        if (check)
            current = check->isChecked() ? "yes" : "no";
        else if (combo && !combo->isEditable())
            current = combo->currentData().toString().toStdString();
        else
            current = toUtf8(combo ? combo->currentText() : edit->text());
        const std::string was = original.empty() ? defaultValue : original;
        if (QString::fromStdString(was).compare(QString::fromStdString(current),
                                                Qt::CaseInsensitive) == 0)
            return original;
        return current;
    }

    QWidget *widget() const
    {
        if (check)
            return check;
        if (combo)
            return combo;
        return edit;
    }
};

// Decides which driver file is read and which may be written. An empty target means that none is
// written: so it is with raised privileges, and when an installed program finds no folder for the
// user's configuration. reload() then locks the driver fields.
DriverFiles DriverFilesFor(const std::string &executablePath, bool raised)
{
    DriverFiles files;
    const std::string beside = tavrenio::DriverPath(executablePath);
    files.inUse = platform::DriverFileLocation(beside, platform::InstalledFolders(), raised);
    if (raised)
        return files;
    // A file beside the program stays the one to write, and a program that does not run installed
    // gets its file there even if none exists yet. The user's own folder serves the remaining
    // case.
    if (exists(beside) || !platform::RunsInstalled(executablePath)) {
        files.target = beside;
        return files;
    }
    const std::string own = platform::UserConfigFolder(raised);
    if (!own.empty())
        files.target = own + "/" + tavrenio::DriverFileName;
    return files;
}

// Whether a translation is in force is judged by the text having changed. For words W, key K and
// unit U the label is "W (U)" untranslated and, in the default pattern, "W (K), U" translated, so
// that a translated field can still be matched with the file.
QString RigWindow::fieldLabel(const RigKey &key)
{
    const QString unit = TranslateText(platform::Text(key.unit));
    const QString italian = QString::fromUtf8(key.label.source);
    const QString label = TranslateText(platform::Text(key.label));
    if (label == italian)
        return unit.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, unit);
    //: A field of the settings window: %1 the translated words of the key, %2 the key as the file
    //: spells it, %3 the unit.
    if (unit.isEmpty())
        return tr("%1 (%2)").arg(label, QString::fromUtf8(key.key));
    return tr("%1 (%2), %3").arg(label, QString::fromUtf8(key.key), unit);
}

// Builds the pages and buttons, then letters the labels, then loads the files. The order matters:
// giveMnemonics() searches the finished pages and the buttons' texts, and reload() fills fields
// and notes that must exist. A null scanner is replaced by the system's own.
RigWindow::RigWindow(TMain &main, std::unique_ptr<backends::DeviceScanner> scanner, QWidget *parent)
    : QDialog(parent)
    , m_main(main)
    , m_scanner(scanner ? std::move(scanner) : backends::SystemDeviceScanner())
    , m_raised(platform::RaisedPrivileges())
{
    setObjectName(QStringLiteral("RigWindow"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_driverFiles = DriverFilesFor(m_main.executablePath(), m_raised);

    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(buildPortPage(), tr("&Porta"));
    m_tabs->addTab(buildOutputPage(), tr("&Uscita"));
    m_tabs->addTab(buildMotorPage(), tr("&Motore"));
    m_tabs->addTab(buildInputPage(), tr("I&ngressi"));
    QWidget *tests = makeRigTestsPage(m_main, m_tabs);
    tests->setObjectName(QStringLiteral("testsPage"));
    m_tabs->addTab(tests, tr("P&rove"));
    layout->addWidget(m_tabs, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("applyNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_apply = new QPushButton(tr("Appl&ica"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    for (QPushButton *button : {m_ok, m_cancel, m_apply})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // With nothing changed this just closes. With changes it closes when apply() succeeds; a
    // failed write leaves the window open with the edits in it. m_closeConfirmed lets close()
    // through without the question in mayClose().
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!hasUnappliedChanges() || apply()) {
            m_closeConfirmed = true;
            close();
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // "Annulla" drops the changes it was pressed for, without asking.
        showValues();
        close();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });

    m_waitForIdle = new QTimer(this);
    m_waitForIdle->setInterval(PollMs);
    connect(m_waitForIdle, &QTimer::timeout, this, &RigWindow::takeRigWhenIdle);

    giveMnemonics();
    reload();
}

// Defined here, where RigField and DriverField are complete types, as the unique_ptrs that hold
// them need in order to delete them.
RigWindow::~RigWindow() = default;

QWidget *RigWindow::buildPortPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("portPage"));
    auto *layout = new QVBoxLayout(page);

    m_driverFileNote = new QLabel(page);
    m_driverFileNote->setObjectName(QStringLiteral("driverFile"));
    m_driverFileNote->setWordWrap(true);
    m_driverFileNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_driverFileNote);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addDriverField(form, "port", tr("Port"), false);
    // Refers to the object the unique_ptr holds, so it stays valid when later calls make the
    // vector grow.
    DriverField &port = *m_driverFields.back();
    port.defaultValue = "virtual";
    for (const char *name : {"virtual", "ppdev", "direct", "gpio", "ftdi"})
        port.combo->addItem(QLatin1String(name), QLatin1String(name));
    port.combo->setProperty("choices", port.combo->count());

    // One form for the whole page, so that every field stands in one column.
    auto *found = new QLabel(tr("&Dispositivi trovati:"), page);
    auto *row = new QHBoxLayout;
    m_devicesList = new QListWidget(page);
    m_devicesList->setObjectName(QStringLiteral("devices"));
    // A screen reader gets the words without the & and the final colon, which chopped(1) removes;
    // a translation must end in one such character too.
    m_devicesList->setAccessibleName(withoutMnemonic(found->text()).chopped(1));
    m_devicesList->setMaximumHeight(90);
    found->setBuddy(m_devicesList);
    row->addWidget(m_devicesList, 1);
    m_rescan = new QPushButton(tr("&Cerca di nuovo"), page);
    m_rescan->setObjectName(QStringLiteral("rescan"));
    row->addWidget(m_rescan, 0, Qt::AlignTop);
    form->addRow(found, row);
    m_deviceNote = new QLabel(page);
    m_deviceNote->setObjectName(QStringLiteral("deviceNote"));
    m_deviceNote->setWordWrap(true);
    m_deviceNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(m_deviceNote);

    addDriverField(form, "device", tr("Device"), false);
    addDriverField(form, "chip", tr("Chip"), false);
    addDriverField(form, "base", tr("Base"), false);
    addDriverField(form, "lines", tr("Lines"), false);
    addDriverField(form, "allow", tr("Allow"), false);
    addDriverField(form, "trace", tr("Trace"), false);
    addDriverField(form, "tracens", tr("Tracens"), true);
    addDriverField(form, "vcd", tr("Vcd"), false);
    addDriverField(form, "vcdbus", tr("Vcdbus"), true);
    // From here on the page is the ancestor of the form's widgets. giveMnemonics() relies on that
    // to tell which page a field is on.
    layout->addLayout(form);

    m_driverProblem = new QLabel(page);
    m_driverProblem->setObjectName(QStringLiteral("driverProblem"));
    m_driverProblem->setWordWrap(true);
    layout->addWidget(m_driverProblem);
    layout->addStretch(1);

    connect(m_rescan, &QPushButton::clicked, this, &RigWindow::refreshDevices);
    connect(m_devicesList, &QListWidget::itemActivated, this, &RigWindow::deviceChosen);
    // The note comes from the item's second role. With no current row, as after clear(), it is
    // emptied, so refreshDevices() writes its own text after filling the list.
    connect(m_devicesList, &QListWidget::currentRowChanged, this, [this] {
        const QListWidgetItem *item = m_devicesList->currentItem();
        m_deviceNote->setText(item ? item->data(Qt::UserRole + 1).toString() : QString());
    });
    return page;
}

// Makes the widget that suits the key and connects its change signal to refresh(). A new key also
// needs an entry in the help map of giveMnemonics(), where at() throws for a key it lacks.
void RigWindow::addDriverField(QFormLayout *form, const char *key, const QString &label, bool check)
{
    auto field = std::make_unique<DriverField>();
    field->key = key;
    // The form has no parent widget until it joins a page's layout, so the window stands in;
    // addLayout() later moves the widgets to the page.
    QWidget *parent = form->parentWidget() ? form->parentWidget() : this;
    if (check) {
        field->check = new QCheckBox(parent);
        field->defaultValue = "no";
    } else if (field->key == "port") {
        field->combo = new QComboBox(parent);
    } else if (field->key == "device" || field->key == "chip") {
        // Typed, or chosen among the devices found.
        field->combo = new QComboBox(parent);
        field->combo->setEditable(true);
        field->combo->setInsertPolicy(QComboBox::NoInsert);
        connect(field->combo, &QComboBox::editTextChanged, this, &RigWindow::refresh);
    } else {
        field->edit = new QLineEdit(parent);
    }
    field->label = new QLabel(label, parent);
    if (field->edit)
        connect(field->edit, &QLineEdit::textChanged, this, &RigWindow::refresh);
    if (field->check)
        connect(field->check, &QCheckBox::toggled, this, &RigWindow::refresh);
    if (field->combo && !field->combo->isEditable())
        connect(field->combo, &QComboBox::currentIndexChanged, this, &RigWindow::refresh);
    form->addRow(field->label, field->widget());
    m_driverFields.push_back(std::move(field));
}

// Makes a row of editor and note for one key of the table. The key's kind decides the widget, and
// the change signal goes to refresh(). The returned reference stays valid as m_rigFields grows.
RigWindow::RigField &RigWindow::addRigField(QFormLayout *form, const char *section,
                                            const char *name)
{
    auto field = std::make_unique<RigField>();
    field->key = &rig::KeyNamed(section, name);
    const RigKey &key = *field->key;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // Two choices of which the first is "basso" make an active level, shown as a tick box. The
    // order in the table counts: with "basso" second the key would get a list.
    if (key.kind == RigKeyKind::Choice && key.choices.size() == 2 &&
        std::string_view(key.choices[0]) == "basso") {
        field->kind = RigField::Level;
        //: The box of an active level: ticked, the line is active when low.
        field->check = new QCheckBox(tr("invertito (attivo basso)"), row);
        field->editor = field->check;
    } else if (key.kind == RigKeyKind::Choice || key.kind == RigKeyKind::Line) {
        field->kind = key.kind == RigKeyKind::Choice ? RigField::Choice : RigField::Line;
        field->combo = new QComboBox(row);
        // An entry with empty data stands for the key left out. A line gets one whatever its
        // default, a choice just when its default is empty; otherwise canonical() reads the absent
        // key as the default, which has an entry of its own.
        if (std::string_view(key.section) == settings::InputSection && !*key.defaultValue)
            //: The entry of a switch's status line that leaves the switch out.
            field->combo->addItem(tr("non collegato"), QString());
        else if (key.kind == RigKeyKind::Line || !*key.defaultValue)
            field->combo->addItem(QStringLiteral("\u2014"), QString());
        if (key.kind == RigKeyKind::Line) {
            for (int line = 0; line < 8; ++line)
                field->combo->addItem(QStringLiteral("D%1").arg(line),
                                      QStringLiteral("D%1").arg(line));
        } else {
            for (const char *choice : key.choices)
                field->combo->addItem(QString::fromUtf8(choice), QString::fromUtf8(choice));
        }
        // How many entries belong to the key. show() puts an unknown word after them and takes it
        // out again by this count.
        field->combo->setProperty("choices", field->combo->count());
        field->editor = field->combo;
    } else {
        field->kind = RigField::Edit;
        field->edit = new QLineEdit(row);
        field->edit->setMaxLength(12);
        if (*key.defaultValue)
            field->edit->setPlaceholderText(QString::fromUtf8(key.defaultValue));
        field->editor = field->edit;
    }
    field->editor->setObjectName(QString::fromUtf8(key.key));
    rowLayout->addWidget(field->editor, 1);
    field->note = new QLabel(row);
    field->note->setObjectName(QString::fromUtf8(key.key) + QStringLiteral("Note"));
    field->note->setWordWrap(true);
    field->note->hide();
    rowLayout->addWidget(field->note, 1);

    field->label = new QLabel(fieldLabel(key));
    form->addRow(field->label, row);
    const QString help = TranslateText(platform::Text(key.help));
    const QString accepted = TranslateText(settings::AcceptedValues(key));
    //: A field's tooltip: %1 the key as the file spells it, %2 its help, %3 what it accepts.
    field->editor->setToolTip(
        tr("%1: %2\nAmmessi: %3").arg(QString::fromUtf8(key.key), help, accepted));
    if (field->edit)
        connect(field->edit, &QLineEdit::textChanged, this, &RigWindow::refresh);
    if (field->combo)
        connect(field->combo, &QComboBox::currentIndexChanged, this, &RigWindow::refresh);
    if (field->check)
        connect(field->check, &QCheckBox::toggled, this, &RigWindow::refresh);
    m_rigFields.push_back(std::move(field));
    return *m_rigFields.back();
}

// The output keys on the left and the wiring that follows from them beside. The rows come from the
// key table in its order, so a key added to that section gets a field here.
QWidget *RigWindow::buildOutputPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("outputPage"));
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const RigKey &key : settings::RigKeysOf(settings::OutputSection))
        addRigField(form, settings::OutputSection, key.key);
    left->addLayout(form);
    m_outputProblem = new QLabel(page);
    m_outputProblem->setObjectName(QStringLiteral("outputProblem"));
    m_outputProblem->setWordWrap(true);
    left->addWidget(m_outputProblem);
    left->addStretch(1);
    layout->addLayout(left, 3);

    auto *wiring = new QGroupBox(tr("Collegamenti"), page);
    auto *wiringLayout = new QVBoxLayout(wiring);
    m_wiring = new QLabel(wiring);
    m_wiring->setObjectName(QStringLiteral("wiring"));
    m_wiring->setTextFormat(Qt::RichText);
    m_wiring->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_wiring->setWordWrap(true);
    wiringLayout->addWidget(m_wiring);
    wiringLayout->addStretch(1);
    layout->addWidget(wiring, 2);
    return page;
}

// The motor keys, and below them what they amount to: refresh() fills m_figures from rampText()
// with the values as typed, applied or not.
QWidget *RigWindow::buildMotorPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("motorPage"));
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const RigKey &key : settings::RigKeysOf(settings::MotorSection))
        addRigField(form, settings::MotorSection, key.key);
    layout->addLayout(form);
    m_motorProblem = new QLabel(page);
    m_motorProblem->setObjectName(QStringLiteral("motorProblem"));
    m_motorProblem->setWordWrap(true);
    layout->addWidget(m_motorProblem);
    auto *figures = new QGroupBox(tr("Con il pannello com'è"), page);
    auto *figuresLayout = new QVBoxLayout(figures);
    m_figures = new QLabel(figures);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setWordWrap(true);
    figuresLayout->addWidget(m_figures);
    layout->addWidget(figures);
    layout->addStretch(1);
    return page;
}

// The input keys beside a wiring text that depends on no field. It is made once here and, unlike
// m_wiring, refresh() leaves it alone.
QWidget *RigWindow::buildInputPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("inputPage"));
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const RigKey &key : settings::RigKeysOf(settings::InputSection))
        addRigField(form, settings::InputSection, key.key);
    left->addLayout(form);
    m_inputProblem = new QLabel(page);
    m_inputProblem->setObjectName(QStringLiteral("inputProblem"));
    m_inputProblem->setWordWrap(true);
    left->addWidget(m_inputProblem);
    left->addStretch(1);
    layout->addLayout(left, 3);

    auto *wiring = new QGroupBox(tr("Collegamenti"), page);
    auto *wiringLayout = new QVBoxLayout(wiring);
    QString rows;
    static constexpr int StatusPins[5] = {15, 13, 12, 10, 11};
    for (int line = 0; line < 5; ++line)
        rows += QStringLiteral("<tr><td><b>S%1</b></td><td>&rarr;</td><td>%2</td></tr>")
                    .arg(line + 3)
                    .arg(tr("piedino %1").arg(StatusPins[line]).toHtmlEscaped());
    auto *inputWiring = new QLabel(wiring);
    inputWiring->setObjectName(QStringLiteral("inputWiring"));
    inputWiring->setTextFormat(Qt::RichText);
    inputWiring->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    inputWiring->setWordWrap(true);
    // The label shows rich text, so the translated words are escaped, while rows is markup already
    // and goes in as it is.
    inputWiring->setText(
        QStringLiteral("<p>%1</p><table cellspacing=\"2\">%2</table><p>%3</p><p>%4</p>")
            .arg(tr("Connettore DB-25 della porta parallela").toHtmlEscaped(), rows,
                 tr("S7 (BUSY) è invertita dalla porta; il pannello la inverte di nuovo, così "
                    "ogni linea si legge com'è sul piedino.")
                     .toHtmlEscaped(),
                 tr("Un interruttore normalmente chiuso verso massa, con una resistenza di "
                    "pull-up, legge alto quando scatta o quando il suo filo si rompe: con "
                    "attivo alto un filo rotto ferma il motore.")
                     .toHtmlEscaped()));
    wiringLayout->addWidget(inputWiring);
    wiringLayout->addStretch(1);
    layout->addWidget(wiring, 2);
    return page;
}

// Every field's label gets a mnemonic of its page's own: the first letter that neither the tabs
// nor the buttons nor an earlier label of the page use.
void RigWindow::giveMnemonics()
{
    QSet<QChar> common;
    const auto take = [](const QString &text) {
        // The letter after the first &, in lower case, or a null QChar if there is none. The null
        // enters the sets too, without effect: the search below skips null letters before it looks
        // in them.
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        common.insert(take(m_tabs->tabText(tab)));
    for (QPushButton *button : {m_cancel, m_apply})
        common.insert(take(button->text()));
    // Pages are lettered apart from one another, since one is on screen at a time; two pages may
    // use the same letter.
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        QWidget *page = m_tabs->widget(tab);
        QSet<QChar> used = common;
        for (QAbstractButton *button : page->findChildren<QPushButton *>())
            used.insert(take(button->text()));
        for (QLabel *label : page->findChildren<QLabel *>())
            used.insert(take(label->text()));
        // The first free letter of each label in turn; a label left without one takes a letter
        // from an earlier label that can move to another of its own.
        std::vector<QLabel *> labels;
        // The buddy makes the mnemonic move the focus to the field. A label that already has an &
        // keeps it and stays out of the list, as its letter is in used.
        const auto give = [&labels](QLabel *label, QWidget *field) {
            field->setAccessibleName(withoutMnemonic(label->text()));
            label->setBuddy(field);
            if (!label->text().contains(QLatin1Char('&')))
                labels.push_back(label);
        };
        for (const auto &field : m_driverFields) {
            if (page->isAncestorOf(field->label))
                give(field->label, field->widget());
        }
        for (const auto &field : m_rigFields) {
            if (page->isAncestorOf(field->label))
                give(field->label, field->editor);
        }
        // at holds the place in each label's text where its & will go, -1 for none, and owner
        // tells which label has a letter. The two change together.
        std::vector<qsizetype> at(labels.size(), -1);
        std::map<QChar, std::size_t> owner;
        const auto letterAt = [&labels](std::size_t label, qsizetype i) {
            const QChar c = labels[label]->text().at(i).toLower();
            return c.isLetter() ? c : QChar();
        };
        // Finds a letter for one label, as in matching by augmenting paths. Without steal it takes
        // the first free letter. With steal it may take one from its owner, if that label can be
        // placed elsewhere in turn. For "ab" then "a", with neither letter used: "ab" holds a, so
        // "a" asks for it, "ab" moves to b, and "a" gets a.
        std::function<bool(std::size_t, QSet<QChar> &, bool)> place =
            [&](std::size_t label, QSet<QChar> &seen, bool steal) {
                const QString text = labels[label]->text();
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const QChar c = letterAt(label, i);
                    if (c.isNull() || used.contains(c) || seen.contains(c))
                        continue;
                    const auto taken = owner.find(c);
                    if (taken == owner.end()) {
                        owner[c] = label;
                        at[label] = i;
                        return true;
                    }
                    if (!steal)
                        continue;
                    // Letters tried in this search are not tried again, which keeps two labels
                    // from passing one letter back and forth without end.
                    seen.insert(c);
                    const std::size_t other = taken->second;
                    owner.erase(taken);
                    if (place(other, seen, true)) {
                        owner[c] = label;
                        at[label] = i;
                        return true;
                    }
                    // The owner found no other letter and keeps this one; its place in at still
                    // stands.
                    owner[c] = other;
                }
                return false;
            };
        // Free letters go first, and one is taken over just for a label that would go without. A
        // label that finds none even then has no mnemonic.
        for (std::size_t label = 0; label < labels.size(); ++label) {
            QSet<QChar> seen;
            if (!place(label, seen, false))
                place(label, seen, true);
        }
        // The & goes in when the search is over, because the places in at count from texts without
        // it. With the source strings the Porta tab has p, so "Port" becomes "P&ort".
        for (std::size_t label = 0; label < labels.size(); ++label) {
            if (at[label] >= 0)
                labels[label]->setText(labels[label]->text().insert(at[label], QLatin1Char('&')));
        }
    }
    const std::map<std::string, QString> help = {
        {"port", tr("Dove vanno le scritture della porta: virtual, ppdev, direct, gpio o ftdi.")},
        {"device", tr("ppdev: il dispositivo (predefinito /dev/parport0); ftdi: la descrizione "
                      "di libftdi dell'adattatore (i:0x0403:0x6001, s:0x0403:0x6001:SERIALE).")},
        {"chip", tr("gpio: il chip, un percorso (predefinito /dev/gpiochip0) o il nome o "
                    "l'etichetta di un chip.")},
        {"base", tr("L'indirizzo a cui risponde la porta, in esadecimale (predefinito 378; "
                    "ppdev lo legge da /proc).")},
        {"lines", tr("gpio: le linee del chip che D0, D1, ... comandano, da 1 a 8 numeri "
                     "decimali (per esempio 17 18 27 22).")},
        {"allow", tr("direct: le sole porte che può toccare, per esempio 378-37A; serve con "
                     "direct.")},
        {"trace", tr("Un file con una riga per scrittura; un percorso relativo parte dalla "
                     "cartella del file del driver.")},
        {"tracens", tr("I tempi della traccia al nanosecondo.")},
        {"vcd", tr("Un file Value Change Dump delle linee D0-D7, per PulseView o GTKWave.")},
        {"vcdbus", tr("Il dump porta anche il bus a 8 bit \"dati\", per GTKWave.")},
    };
    for (const auto &field : m_driverFields) {
        //: A driver file field's tooltip: %1 the key, %2 its help.
        field->widget()->setToolTip(
            tr("%1: %2").arg(QString::fromStdString(field->key), help.at(field->key)));
    }
}

// Shows the window or brings it to the front. The files are read again just when it was hidden and
// holds no edits, so an open window is not reset under the user and edits not yet applied are
// kept.
void RigWindow::open()
{
    if (!isVisible() && !hasUnappliedChanges())
        reload();
    show();
    raise();
    activateWindow();
}

// Reads both files anew and fills the fields, dropping edits that were not applied. What is loaded
// here is the base that hasUnappliedChanges() compares with.
void RigWindow::reload()
{
    settings::ProfileDocument document;
    settings::ReadProfileDocument(m_main.settingsFilePath(), document);
    m_loaded = rig::ReadRigValues(document);
    // Index 0 is the output section, 1 the motor, 2 the inputs. Broken headers are told on the
    // output page. This assignment replaces the old list and the other two are cleared, because
    // the loop below appends.
    m_fileProblems[0] = settings::BrokenHeaderProblems(document);
    m_fileProblems[1].clear();
    m_fileProblems[2].clear();
    const char *const sections[] = {settings::OutputSection, settings::MotorSection,
                                    settings::InputSection};
    for (int i = 0; i < 3; ++i) {
        const settings::RigSection section = settings::ReadRigSection(document, sections[i]);
        m_fileProblems[i].insert(m_fileProblems[i].end(), section.problems.begin(),
                                 section.problems.end());
    }

    // Emptied first, so that a read that yields nothing does not leave the text of an earlier
    // load.
    m_driverText.clear();
    platform::ReadWholeFile(m_driverFiles.inUse, backends::MaxDriverFileSize, m_driverText);
    const backends::DriverFileEditor editor(m_driverText);
    // Gets an entry for each driver field, an empty one for a key left out. It thus has the same
    // keys as currentDriverValues(), and the two maps can be compared whole.
    m_loadedDriver.clear();
    for (const auto &field : m_driverFields)
        m_loadedDriver[field->key] = editor.value(field->key).value_or("");

    if (m_raised) {
        m_driverFileNote->setText(
            tr("Con privilegi elevati il file del driver in uso, %1, è solo mostrato: "
               "nessun file è scritto.")
                .arg(fromUtf8(m_driverFiles.inUse)));
    } else if (m_driverFiles.target != m_driverFiles.inUse) {
        m_driverFileNote->setText(
            tr("File del driver: %1, creato da %2 alla prima modifica.")
                .arg(fromUtf8(m_driverFiles.target), fromUtf8(m_driverFiles.inUse)));
    } else {
        m_driverFileNote->setText(tr("File del driver: %1").arg(fromUtf8(m_driverFiles.target)));
    }
    // Without a file to write, the driver fields show their values but cannot be edited.
    for (const auto &field : m_driverFields)
        field->widget()->setEnabled(!m_raised && !m_driverFiles.target.empty());
    // Before showValues(), because filling the device lists puts back the text a field had;
    // showValues() then sets the loaded one.
    refreshDevices();
    showValues();
}

// Puts the loaded values back into the fields, which is also how edits are dropped. m_showing
// holds back refresh() while the fields are half old and half new, and one refresh() at the end
// sees them complete. An early return in between would leave refresh() switched off.
void RigWindow::showValues()
{
    m_showing = true;
    for (const auto &field : m_rigFields)
        field->show(m_loaded[rig::KeyIndex(*field->key)]);
    for (const auto &field : m_driverFields) {
        const std::string &value = m_loadedDriver[field->key];
        field->original = value;
        // The field shows the default for a key left out while original stays empty;
        // DriverField::value() treats the two as equal.
        const QString shown = fromUtf8(value.empty() ? field->defaultValue : value);
        if (field->check) {
            field->check->setChecked(shown.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
        } else if (field->combo && !field->combo->isEditable()) {
            while (field->combo->count() > field->combo->property("choices").toInt())
                field->combo->removeItem(field->combo->count() - 1);
            // The list's own entries are in lower case, so "PPDEV" in the file selects ppdev. A
            // word the list lacks is added after them, and the loop above removes it on a later
            // call.
            int index = field->combo->findData(shown.toLower());
            if (index < 0) {
                field->combo->addItem(shown, shown);
                index = field->combo->count() - 1;
            }
            field->combo->setCurrentIndex(index);
        } else if (field->combo) {
            field->combo->setEditText(shown);
        } else {
            field->edit->setText(shown);
        }
    }
    m_showing = false;
    refresh();
}

void RigWindow::refreshDevices()
{
    m_devices = m_scanner->scan();
    m_devicesList->clear();
    // UserRole holds the text for the field, +1 the note, +2 the back end. deviceChosen() looks
    // that last word up in the port list, so it must be one of its entries.
    const auto add = [this](const QString &text, const QString &device, const QString &note,
                            const char *port) {
        auto *item = new QListWidgetItem(text, m_devicesList);
        item->setData(Qt::UserRole, device);
        item->setData(Qt::UserRole + 1, note);
        item->setData(Qt::UserRole + 2, QLatin1String(port));
    };
    for (const backends::ParallelPortFound &port : m_devices.parallelPorts) {
        // Shown in hexadecimal without a prefix: 888 gives "378". A base the scan did not find
        // shows as a question mark.
        const QString base = port.base ? QString::number(*port.base, 16).toUpper() : tr("?");
        QString note;
        // The order of the tests picks the advice: nothing to do, log in again to make a group
        // already given count, or join the group first.
        if (port.mayOpen) {
            note = tr("Questo utente può aprirla.");
        } else if (port.inGroup) {
            note = tr("Questo utente è nel gruppo %1, ma non ancora in questa sessione: uscire "
                      "e rientrare.")
                       .arg(fromUtf8(port.group));
        } else {
            const QString group = port.group.empty() ? QStringLiteral("lp") : fromUtf8(port.group);
            note = tr("Questo utente non può aprirla: aggiungerlo al gruppo %1 (sudo adduser "
                      "$USER %1), poi uscire e rientrare.")
                       .arg(group);
        }
        add(tr("%1 (ppdev), base %2").arg(fromUtf8(port.path), base), fromUtf8(port.path), note,
            "ppdev");
    }
    for (const backends::GpioChipFound &chip : m_devices.gpioChips) {
        QStringList names;
        for (std::size_t i = 0; i < chip.lineNames.size(); ++i) {
            if (!chip.lineNames[i].empty())
                names << QStringLiteral("%1=%2").arg(i).arg(fromUtf8(chip.lineNames[i]));
        }
        QString note = names.isEmpty() ? tr("Le sue linee non hanno nomi.")
                                       : tr("Linee: %1").arg(names.join(QStringLiteral(", ")));
        if (!chip.mayOpen)
            note += QLatin1Char(' ') +
                    tr("Questo utente non può aprirlo: aggiungerlo al gruppo del dispositivo "
                       "(spesso gpio), poi uscire e rientrare.");
        add(tr("%1 (gpio), %2").arg(fromUtf8(chip.path), fromUtf8(chip.label)), fromUtf8(chip.path),
            note, "gpio");
    }
    for (const backends::FtdiAdapterFound &adapter : m_devices.ftdiAdapters) {
        add(tr("%1 (ftdi), numero di serie %2")
                .arg(fromUtf8(adapter.product),
                     adapter.serial.empty() ? tr("nessuno") : fromUtf8(adapter.serial)),
            fromUtf8(adapter.description), fromUtf8(adapter.description), "ftdi");
    }
    if (m_devicesList->count() == 0) {
        m_deviceNote->setText(tr("Nessuna porta parallela, chip GPIO o adattatore FTDI trovato: "
                                 "il back end virtual non ne ha bisogno."));
    } else {
        m_deviceNote->setText(tr("Invio su un dispositivo lo sceglie."));
    }
    if (!m_devices.ftdiProblem.empty())
        m_deviceNote->setText(
            m_deviceNote->text() + QLatin1Char(' ') +
            tr("Adattatori FTDI non cercati: %1").arg(fromUtf8(m_devices.ftdiProblem)));
    // The device fields offer what was found.
    for (const auto &field : m_driverFields) {
        if (!field->combo || !field->combo->isEditable())
            continue;
        // clear() and the first addItem() can change the edit text, so it is saved here and put
        // back once the list is full.
        const QString text = field->combo->currentText();
        field->combo->clear();
        for (int row = 0; row < m_devicesList->count(); ++row) {
            const QString port = m_devicesList->item(row)->data(Qt::UserRole + 2).toString();
            // True when both sides hold or neither does: the chip field is offered the gpio
            // entries, the device field the ppdev and ftdi ones.
            if ((field->key == "chip") == (port == QLatin1String("gpio")))
                field->combo->addItem(m_devicesList->item(row)->data(Qt::UserRole).toString());
        }
        field->combo->setEditText(text);
    }
}

// Takes the activated device into the fields: its back end goes to port, its text to chip for gpio
// and to device for ppdev and ftdi. With raised privileges the fields are locked, so the choice is
// ignored.
void RigWindow::deviceChosen()
{
    const QListWidgetItem *item = m_devicesList->currentItem();
    if (!item || m_raised)
        return;
    const QString port = item->data(Qt::UserRole + 2).toString();
    for (const auto &field : m_driverFields) {
        if (field->key == "port")
            field->combo->setCurrentIndex(field->combo->findData(port));
        else if (field->key == (port == QLatin1String("gpio") ? "chip" : "device"))
            field->combo->setEditText(item->data(Qt::UserRole).toString());
    }
    refresh();
}

// Starts from the loaded values, so a key without a field keeps what the file has and does not
// count as changed.
rig::RigValues RigWindow::currentValues() const
{
    rig::RigValues values = m_loaded;
    for (const auto &field : m_rigFields)
        values[rig::KeyIndex(*field->key)] = field->value();
    return values;
}

std::map<std::string, std::string> RigWindow::currentDriverValues() const
{
    std::map<std::string, std::string> values;
    for (const auto &field : m_driverFields)
        values[field->key] = field->value();
    return values;
}

// A plain comparison is enough because value() gives back the file's own text for an unchanged
// meaning; a choice made and then undone counts as no change.
bool RigWindow::rigChanged() const
{
    return currentValues() != m_loaded;
}

bool RigWindow::driverChanged() const
{
    return currentDriverValues() != m_loadedDriver;
}

bool RigWindow::hasUnappliedChanges() const
{
    return rigChanged() || driverChanged();
}

// Whether apply() may write; it also governs the OK and Applica buttons. A field with a wrong
// value refuses even if the file already had it. Section problems and the driver file's parse
// count just when that part was edited, so old problems in one file's part do not block an edit to
// the other.
bool RigWindow::acceptable() const
{
    const rig::RigValues values = currentValues();
    for (const auto &field : m_rigFields) {
        if (rig::FieldProblem(*field->key, values[rig::KeyIndex(*field->key)]))
            return false;
    }
    if (rigChanged() &&
        (!rig::OutputOf(values).lines.empty() || !rig::MotorOf(values).lines.empty() ||
         !rig::InputOf(values).lines.empty()))
        return false;
    if (driverChanged()) {
        // The edits are tried on the text as loaded and the result is parsed; nothing is written
        // to disk.
        backends::DriverFileEditor editor(m_driverText);
        for (const auto &[key, value] : currentDriverValues())
            editor.set(key, value);
        if (editor.parse(m_driverFiles.inUse).error.code != 0)
            return false;
    }
    return true;
}

// Brings up to date what the window derives from its fields, and is connected to their change
// signals. It changes no field's value and writes no file, so it may run as often as signals come.
void RigWindow::refresh()
{
    if (m_showing)
        return;
    const rig::RigValues values = currentValues();
    const std::string preset =
        values[rig::KeyIndex(rig::KeyNamed(settings::OutputSection, "driver"))];
    for (const auto &field : m_rigFields) {
        const std::string &value = values[rig::KeyIndex(*field->key)];
        const auto problem = rig::FieldProblem(*field->key, value);
        markWrong(field->editor, problem.has_value());
        QString note = problem ? TranslateText(*problem) : QString();
        bool wrong = problem.has_value();
        if (!problem && field->kind == RigField::Edit) {
            // A time shorter than the preset's is allowed, and said.
            const auto least = rig::PresetTime(preset, field->key->key);
            const auto number = settings::RigNumber(*field->key, value);
            // With a preset time of 5 and a 3 typed, the note says less than 5 and turns red, but
            // the field's background stays normal and acceptable() does not refuse the value.
            if (least && number && *number < *least) {
                //: A time below a driver preset's: %1 the preset's figure, %2 its unit, %3 the
                //: preset.
                note = tr("meno di %1 %2 di %3")
                           .arg(*least)
                           .arg(TranslateText(platform::Text(field->key->unit)), fromUtf8(preset));
                wrong = true;
            }
            // An empty field shows the preset's time, or the key's own default if the preset has
            // none. It is set on each run because the preset may have changed since the last one.
            if (least)
                field->edit->setPlaceholderText(QString::number(*least));
            else if (*field->key->defaultValue)
                field->edit->setPlaceholderText(QString::fromUtf8(field->key->defaultValue));
        }
        setNote(field->note, note, wrong);
    }
    // Puts each problem on its own line. An empty list gives an empty text, and setNote() then
    // hides the label.
    const auto sectionNote = [](QLabel *label, const std::vector<platform::Text> &lines) {
        QStringList texts;
        for (const platform::Text &line : lines)
            texts << TranslateText(line);
        setNote(label, texts.join(QLatin1Char('\n')), true);
    };
    // What the file has that no field shows (a key misspelt, a key given twice), then what the
    // fields' values make wrong.
    std::vector<platform::Text> output = m_fileProblems[0];
    std::vector<platform::Text> motor = m_fileProblems[1];
    std::vector<platform::Text> inputs = m_fileProblems[2];
    for (const platform::Text &line : rig::OutputOf(values).lines)
        output.push_back(line);
    for (const platform::Text &line : rig::MotorOf(values).lines)
        motor.push_back(line);
    for (const platform::Text &line : rig::InputOf(values).lines)
        inputs.push_back(line);
    sectionNote(m_outputProblem, output);
    sectionNote(m_motorProblem, motor);
    sectionNote(m_inputProblem, inputs);

    // The driver file as it would be written.
    const std::map<std::string, std::string> driver = currentDriverValues();
    backends::DriverFileEditor editor(m_driverText);
    for (const auto &[key, value] : driver)
        editor.set(key, value);
    const backends::DriverFileResult parsed = editor.parse(m_driverFiles.inUse);
    std::size_t wrongLine = 0;
    if (parsed.error.code != 0) {
        // An error in a driver file that was not edited shows in the normal colour, as
        // acceptable() lets it pass. After an edit it shows red and acceptable() refuses.
        setNote(m_driverProblem, TranslateText(parsed.error.reason), driverChanged());
        // The reason names a line when it can: the field of the key on it shows red.
        for (const auto &field : m_driverFields) {
            if (editor.line(field->key) != 0 &&
                parsed.error.reason.italian().find(
                    "riga " + std::to_string(editor.line(field->key)) + ":") != std::string::npos)
                wrongLine = editor.line(field->key);
        }
    } else {
        setNote(m_driverProblem, QString(), false);
    }
    const QString port = fromUtf8(driver.at("port").empty() ? "virtual" : driver.at("port"));
    for (const auto &field : m_driverFields) {
        // wrongLine 0 means that no field was matched; without that test, the keys whose line is 0
        // too would turn red.
        markWrong(field->widget(), wrongLine != 0 && editor.line(field->key) == wrongLine);
        // Keys tied to certain back ends. One that is not listed, such as trace or vcd, shows
        // whatever the back end.
        static const std::map<std::string, QStringList> Shown = {
            {"device", {QStringLiteral("ppdev"), QStringLiteral("ftdi")}},
            {"chip", {QStringLiteral("gpio")}},
            {"lines", {QStringLiteral("gpio")}},
            {"allow", {QStringLiteral("direct")}},
            {"base",
             {QStringLiteral("virtual"), QStringLiteral("ppdev"), QStringLiteral("gpio"),
              QStringLiteral("ftdi")}}};
        const auto only = Shown.find(field->key);
        // A key of another back end shows while it has a value, so that it can be emptied.
        const bool shown = only == Shown.end() || only->second.contains(port.toLower()) ||
                           !driver.at(field->key).empty();
        field->label->setVisible(shown);
        field->widget()->setVisible(shown);
    }

    m_wiring->setText(wiringText());
    m_figures->setText(rampText(values));
    updateTitle();
}

// Builds an HTML table of signals and pins for the chosen back end. The names come from the output
// keys as edited, so a signal moved to another line shows beside its new pin before it is applied.
QString RigWindow::wiringText() const
{
    const settings::OutputSettings output = rig::OutputOf(currentValues());
    const std::array<const char *, 8> names = platform::LineNames(output.config);
    const std::map<std::string, std::string> driver = currentDriverValues();
    const std::string port = driver.at("port").empty() ? "virtual" : driver.at("port");
    QString rows;
    const auto row = [&rows](const QString &signal, const QString &pin) {
        rows += QStringLiteral("<tr><td><b>%1</b></td><td>&rarr;</td><td>%2</td></tr>")
                    .arg(signal.toHtmlEscaped(), pin.toHtmlEscaped());
    };
    QString title;
    if (port == "gpio") {
        title = tr("Header GPIO (a 40 piedini, come quello del Raspberry Pi)");
        const auto parsed =
            backends::parseDriverFile("port = gpio\nlines = " + driver.at("lines") + "\n", "lines");
        const std::vector<std::uint32_t> &lines = parsed.config.lines;
        // names has eight entries, hence the second bound; fewer lines give a shorter table.
        for (std::size_t d = 0; d < lines.size() && d < 8; ++d) {
            const int pin = headerPin(lines[d]);
            row(signalName(names, d), pin ? tr("linea %1, piedino %2").arg(lines[d]).arg(pin)
                                          : tr("linea %1").arg(lines[d]));
        }
        row(tr("Massa"), tr("piedini 6, 9, 14, 20, 25, 30, 34, 39"));
    } else if (port == "ftdi") {
        title = tr("Adattatore FT232R");
        for (int d = 0; d < 8; ++d)
            row(signalName(names, std::size_t(d)), QLatin1String(FtdiPins[d]));
        row(tr("Massa"), QStringLiteral("GND"));
    } else {
        title = port == "virtual" ? tr("Connettore DB-25 (porta virtuale: nessun filo)")
                                  : tr("Connettore DB-25 della porta parallela");
        for (int d = 0; d < 8; ++d)
            row(signalName(names, std::size_t(d)), tr("piedino %1").arg(Db25Pin(d)));
        row(tr("Massa"), tr("piedini 18–25"));
    }
    return QStringLiteral("<p>%1</p><table cellspacing=\"2\">%2</table>")
        .arg(title.toHtmlEscaped(), rows);
}

// Tells the top speed and the ramp up to it, from the values as edited and the delay in the main
// form's Edit6.
QString RigWindow::rampText(const rig::RigValues &values) const
{
    const settings::OutputSettings output = rig::OutputOf(values);
    const settings::MotorSettings motor = rig::MotorOf(values);
    const std::string delayText = m_main.Edit6.text();
    // A text that is not a whole number leaves 0. When no top rate comes out, the message quotes
    // the text as typed.
    std::int64_t delay = 0;
    if (const auto number = settings::WholeNumber(delayText))
        delay = *number;
    const double top = rig::TopRate(delay, output.config.unitMicroseconds);
    if (top <= 0)
        return tr("Il ritardo a Vmax (%1) non dà una velocità massima.").arg(fromUtf8(delayText));
    const rig::RampFigures figures = rig::ComputeRampFigures(motor.config, top);
    const QLocale numbers;
    const QString rate = numbers.toString(top, 'f', 1);
    if (!figures.ramped)
        return tr("Velocità massima del cursore: %1 passi/s, subito dal primo passo (nessuna "
                  "rampa).")
            .arg(rate);
    return tr("Velocità massima del cursore: %1 passi/s, raggiunta in %2 s e %3 passi; un "
              "arresto da lì richiede %4 passi.")
        .arg(rate, numbers.toString(figures.seconds, 'f', 3))
        .arg(figures.steps)
        .arg(figures.stopSteps);
}

// Applica needs a change and good values. OK needs good values alone, because with nothing changed
// it just closes.
void RigWindow::updateTitle()
{
    const bool changed = hasUnappliedChanges();
    setWindowTitle(changed ? tr("Impostazioni") + QStringLiteral(" *") : tr("Impostazioni"));
    const bool good = acceptable();
    m_apply->setEnabled(changed && good);
    m_ok->setEnabled(good);
}

// Empty while the note is hidden, and also while the window is, since isVisible() depends on the
// parents too.
QString RigWindow::applyNote() const
{
    return m_note->isVisible() ? m_note->text() : QString();
}

// Writes the edits and passes them to the panel. It is true also when there was nothing to write;
// false means that the values were refused or a write failed, and the fields then keep the edits.
// The panel may take the settings later, if a motion is running.
bool RigWindow::apply()
{
    if (!acceptable())
        return false;
    // Both answers are taken before the write, because reload() further down moves the base they
    // are compared with.
    const bool rig = rigChanged();
    const bool driver = driverChanged() && !m_raised && !m_driverFiles.target.empty();
    if (!rig && !driver)
        return true;
    bool written = true;
    const std::string settingsPath = m_main.settingsFilePath();
    settings::ProfileDocument document;
    // written turns true on the last line of the work alone, so an exception on the way leaves it
    // false.
    m_main.report().run([&] {
        written = false;
        // Read from disk again, so the edits go onto the file as it is now. This happens even
        // without rig changes, because the panel's settings are parsed from document further down.
        settings::ReadProfileDocument(settingsPath, document);
        if (rig) {
            const std::string before = document.bytes();
            rig::WriteRigChanges(document, m_loaded, currentValues());
            if (document.bytes() != before)
                settings::SaveProfileDocument(settingsPath, document);
        }
        if (driver) {
            std::string text;
            // Read from inUse and written to target: when the two differ, the first write makes
            // the user's own file from the one in use, with the edits set in it.
            platform::ReadWholeFile(m_driverFiles.inUse, backends::MaxDriverFileSize, text);
            backends::DriverFileEditor editor(text);
            const std::map<std::string, std::string> values = currentDriverValues();
            for (const auto &[key, value] : values) {
                if (value != m_loadedDriver[key])
                    editor.set(key, value);
            }
            // Parsed again, since the file may have changed after acceptable() looked at the
            // loaded text. A bad result throws before the driver file is written.
            const backends::DriverFileResult parsed = editor.parse(m_driverFiles.target);
            if (parsed.error.code != 0)
                throw platform::TextError(parsed.error.reason);
            platform::MakeFolderFor(m_driverFiles.target);
            if (platform::WriteFileSafely(m_driverFiles.target, editor.text()) != 0)
                throw settings::EIniFileException("Unable to write to " + m_driverFiles.target);
        }
        written = true;
    });
    if (!written)
        return false;

    // The panel takes the rig as the file now says it.
    m_pendingOutput = settings::ParseOutputSettings(document).config;
    m_pendingMotor = settings::ParseMotorSettings(document).config;
    m_pendingInputs = settings::ParseInputSettings(document).config;
    // Stays set if an earlier apply() is still waiting: a second one without driver changes must
    // not cancel the restart the first one needs.
    m_pendingDriverRestart = m_pendingDriverRestart || driver;
    reload();
    // A running motion keeps the settings it began with, and the timer waits for its end. Another
    // apply() meanwhile replaces the pending settings, so one hand-over takes the latest.
    if (m_main.handlerRunning()) {
        m_note->setText(tr("Le impostazioni sono scritte: il pannello le prende quando il moto "
                           "in corso finisce."));
        m_note->show();
        m_waitForIdle->start();
    } else {
        takeRigWhenIdle();
    }
    return true;
}

// Hands the pending settings over, called by the timer or straight from apply(). While a motion
// runs it returns, and the timer calls again after PollMs. The restart flag is cleared once
// takeRig() has had it, so the next hand-over does not ask for it again.
void RigWindow::takeRigWhenIdle()
{
    if (m_main.handlerRunning())
        return;
    m_waitForIdle->stop();
    const bool waited = m_note->isVisible();
    m_main.takeRig(m_pendingOutput, m_pendingMotor, m_pendingInputs, m_pendingDriverRestart);
    m_pendingDriverRestart = false;
    if (waited)
        m_note->setText(tr("Il moto è finito: il pannello ha preso le nuove impostazioni."));
    else
        m_note->hide();
}

// Asks what to do with edits not applied and says whether the window may close. A failed apply()
// answers no, so the edits are not lost with the window.
bool RigWindow::mayClose()
{
    if (m_closeConfirmed || !hasUnappliedChanges())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Impostazioni"),
                    tr("Le modifiche non sono applicate. Applicarle?"), QMessageBox::NoButton,
                    this);
    QPushButton *applyNow = box.addButton(tr("Appl&ica"), QMessageBox::AcceptRole);
    QPushButton *drop = box.addButton(tr("&Non applicare"), QMessageBox::DestructiveRole);
    QPushButton *stay = box.addButton(tr("&Annulla"), QMessageBox::RejectRole);
    // With values that cannot be applied this button is off, and the default goes to the one that
    // keeps the window open.
    applyNow->setEnabled(acceptable());
    box.setDefaultButton(acceptable() ? applyNow : stay);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == applyNow)
        return apply();
    if (box.clickedButton() == drop) {
        // Without this the next open() would find edits, skip reload() and show the dropped values
        // again.
        showValues();
        return true;
    }
    return false;
}

// Escape and QDialog's own close come here. The flag is cleared before hiding, so it serves one
// close and the next one asks again.
void RigWindow::reject()
{
    if (!mayClose())
        return;
    m_closeConfirmed = false;
    QDialog::reject();
}

void RigWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // QDialog's own close rejects, which must not ask again.
    m_closeConfirmed = true;
    QDialog::closeEvent(event);
    // QDialog calls reject() just for a visible window, so the flag is cleared here as well.
    m_closeConfirmed = false;
}

// Finds a field's widget by section and key, null for an unknown pair. The section "driver" means
// the driver file, whose fields are kept apart; the others match by the table's own section and
// key. The result is the editor, not its row or note.
QWidget *RigWindow::field(const QString &section, const QString &key) const
{
    const std::string name = key.toStdString();
    if (section == QLatin1String(DriverSection)) {
        for (const auto &field : m_driverFields) {
            if (field->key == name)
                return field->widget();
        }
        return nullptr;
    }
    for (const auto &field : m_rigFields) {
        if (section == QLatin1String(field->key->section) && name == field->key->key)
            return field->editor;
    }
    return nullptr;
}
