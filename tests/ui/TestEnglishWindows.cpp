// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in English, the real ones, widget by widget: no Italian text left, and every text
// whole at the windows' own sizes with the fonts the tests install; the same sizes in Italian,
// the program's own language; the Alt keys each on one control; every message box a test can
// raise.
#include "platform/linux/LinuxHost.h"
#include "platform/linux/driver/VirtualPort.h"
#include "platform/test/TestHost.h"
#include "port/tavrenio.h"
#include "settings/OutputSettings.h"
#include "tests/support/FakeLinuxSystem.h"
#include "tests/ui/QtTestMain.h"
#include "ui/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/Language.h"
#include "ui/QtFileDialog.h"
#include "ui/mainform.h"
#include "ui/motorview/TextLines.h"
#include "ui/motorview/TimingDiagram.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

using language::Language;

namespace {

// The texts that every language shows as they are: names, and the Parts' English.
const QStringList KeptTexts = {"Moradel - v.2.0b",
                               "Byte ",
                               "Word",
                               "Dword ",
                               "Direct",
                               "Vmin",
                               "Vmax",
                               "ON",
                               "&STOP",
                               "&Help",
                               "About...",
                               "Clear all",
                               " Load",
                               "abil",
                               "+",
                               "-",
                               "Moradel v" MORADEL_VERSION,
                               "moradel.example.org",
                               "Moradel",
                               "OK",
                               "&OK"};

// Texts already cut at the windows' own sizes in Italian: the design's, not the translation's.
// Each is the window's object name and the control's. The check boxes keep the width the design
// gives them, a little less than their Italian texts take in these fonts.
const QStringList ItalianCutByDesign = {"Main CheckBox2", "Main CheckBox3", "Main CheckBox4"};

// Where each control of a window lies, by its name. The windows widen a label to its text where
// the fonts make it wider than the design: an English label lies within the Italian one, so that
// it reaches over nothing the Italian does not.
using Places = std::map<QString, QRect>;

Places placesOf(const QWidget *window)
{
    Places places;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->objectName().isEmpty() && widget->window() == window)
            places[widget->objectName()] = widget->geometry();
    }
    return places;
}

// The driver texts of the core, as the status bar's tooltip gets them, and their Italian.
TMain::DriverNotes driverNotes()
{
    support::FakeLinuxSystem system;
    return {backends::VirtualPort(0x378, system, 0).description(),
            platform::LinuxHost(system).driverFailure()};
}
const char *const DriverDescription =
    "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria.";

// The problems of a settings section, thrown as the window throws them: an error that carries
// the core's text where the settings hand one, else their finished sentence.
template<typename Problems>
[[noreturn]] void throwProblems(const Problems &problems)
{
    if constexpr (std::is_same_v<Problems, platform::Text>)
        throw platform::TextError(problems);
    else
        throw std::runtime_error(problems);
}
constexpr bool SettingsHandTexts =
    std::is_same_v<decltype(settings::OutputSettings{}.report(true)), platform::Text>;
const char *const DriverFailure =
    "Il driver non è stato avviato: tavrenio.sys deve stare accanto al programma, in una "
    "cartella il cui percorso non superi 241 caratteri.";

QString withoutMnemonic(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The English of the translation, as whole texts and as patterns of lines with their parts
// (%1, %n) left open.
class EnglishTexts
{
public:
    EnglishTexts()
    {
        QFile file(QStringLiteral(MORADEL_TS_DIR "/moradel_en.ts"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("translation") &&
                xml.attributes().value(QLatin1String("numerus")) != QLatin1String("yes")) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                add(text);
            } else if (xml.name() == QLatin1String("numerusform")) {
                add(xml.readElementText());
            }
        }
    }

    bool loaded() const { return !m_whole.isEmpty(); }

    // Whether `text` is one of the translations, or each of its lines a line of one.
    bool has(const QString &text) const
    {
        if (m_whole.contains(text))
            return true;
        for (const QString &line : text.split(u'\n')) {
            if (line.isEmpty())
                continue;
            const bool found = std::any_of(m_lines.cbegin(), m_lines.cend(),
                                           [&](const auto &l) { return l.match(line).hasMatch(); });
            if (!found)
                return false;
        }
        return true;
    }

private:
    void add(const QString &text)
    {
        if (text.isEmpty())
            return;
        m_whole << text;
        static const QRegularExpression part(QStringLiteral("%(\\d|n)"));
        for (const QString &line : text.split(u'\n')) {
            QString literal = line;
            literal.remove(part);
            // A line of parts alone ("%1 %2") would stand for any text.
            if (std::count_if(literal.cbegin(), literal.cend(),
                              [](QChar c) { return c.isLetter(); }) < 2)
                continue;
            QStringList pieces = line.split(part);
            for (QString &piece : pieces)
                piece = QRegularExpression::escape(piece);
            m_lines << QRegularExpression(
                QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".+"))));
        }
    }

    QStringList m_whole;
    QList<QRegularExpression> m_lines;
};

const EnglishTexts &englishTexts()
{
    static const EnglishTexts texts;
    return texts;
}

// What of a widget's text does not fit where it lies: empty when all of it does.
QString cut(QWidget *widget, const QRect &place)
{
    // What the parent shows of the widget: a control may reach past its parent's edge.
    const QRect shown =
        place.intersected(widget->parentWidget()->rect()).translated(-place.topLeft());
    const auto report = [&](const QString &text, int needed, int room) {
        return QStringLiteral("%1 needs %2, has %3").arg(text).arg(needed).arg(room);
    };
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty())
            return {};
        const QRect contents = shown.marginsRemoved(label->contentsMargins());
        if (label->wordWrap()) {
            const int height = label->heightForWidth(contents.width());
            return height <= contents.height()
                       ? QString()
                       : report(QStringLiteral("height of \"%1\"").arg(label->text()), height,
                                contents.height());
        }
        // Blanks at the end of a line show nothing, even where they are cut.
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split(u'\n');
        const int height = metrics.height() * int(lines.size());
        int width = 0;
        for (const QString &line : lines) {
            QString shownPart = line;
            while (shownPart.endsWith(u' '))
                shownPart.chop(1);
            width = std::max(width, metrics.horizontalAdvance(shownPart));
        }
        if (width > contents.width())
            return report(QStringLiteral("\"%1\"").arg(label->text()), width, contents.width());
        if (height > contents.height())
            return report(QStringLiteral("height of \"%1\"").arg(label->text()), height,
                          contents.height());
        return {};
    }
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        const int width = box->sizeHint().width();
        return width <= shown.width()
                   ? QString()
                   : report(QStringLiteral("\"%1\"").arg(box->text()), width, shown.width());
    }
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = QRect(QPoint(), place.size());
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect contents = button->style()
                                   ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                                   .intersected(shown);
        // The style's own spacing between a button's icon and its text.
        const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int width =
            iconRoom + button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
        return width <= contents.width()
                   ? QString()
                   : report(QStringLiteral("\"%1\"").arg(button->text()), width, contents.width());
    }
    if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.rect = QRect(QPoint(), place.size());
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // Drawn from the left of the style's place for it, in the box's font or, as some styles
        // draw it, in bold.
        QFont bold = box->font();
        bold.setBold(true);
        const int right =
            title.left() + std::max(box->fontMetrics().horizontalAdvance(box->title()),
                                    QFontMetrics(bold).horizontalAdvance(box->title()));
        return right <= shown.width()
                   ? QString()
                   : report(QStringLiteral("title \"%1\"").arg(box->title()), right, shown.width());
    }
    if (auto *lines = qobject_cast<TextLines *>(widget)) {
        const QFontMetrics metrics(lines->font());
        const QStringList texts = lines->text().split(u'\n');
        for (const QString &line : texts) {
            if (metrics.horizontalAdvance(line) > shown.width())
                return report(QStringLiteral("\"%1\"").arg(line), metrics.horizontalAdvance(line),
                              shown.width());
        }
        const int height = metrics.lineSpacing() * int(texts.size());
        return height <= shown.height()
                   ? QString()
                   : report(QStringLiteral("height of the figures"), height, shown.height());
    }
    if (auto *diagram = qobject_cast<TimingDiagram *>(widget)) {
        const QFontMetrics metrics(fonts::sans(11));
        for (const TimingDiagram::AxisLabel &label : diagram->axisLabels()) {
            const QRect drawn = metrics.boundingRect(label.box, int(label.alignment), label.text);
            if (!shown.contains(drawn))
                return report(QStringLiteral("axis label \"%1\"").arg(label.text),
                              drawn.right() + 1, shown.width());
        }
        return {};
    }
    return {};
}

// The text a control shows, and its kind; null when it shows none of its own.
QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return box->title();
    if (auto *lines = qobject_cast<TextLines *>(widget))
        return lines->text();
    return {};
}

// Every fault of a window's controls: a text left in Italian in an English window, a text cut
// where the window shows it, a control that lies outside its place in `italian`.
QStringList faults(QWidget *window, Language language, const Places &italian = {},
                   const QStringList &alsoKept = {})
{
    QStringList found;
    const QString windowName = window->objectName();
    const auto notEnglish = [&](const QString &what, const QString &text) {
        if (language == Language::English && !text.isEmpty() && !KeptTexts.contains(text) &&
            !alsoKept.contains(text) && !englishTexts().has(text))
            found << QStringLiteral("%1: not English: \"%2\"").arg(what, text);
    };
    notEnglish(windowName + QStringLiteral(" title"), window->windowTitle());

    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        const QString what = windowName + u' ' + name;
        notEnglish(what, shownText(widget));
        const QRect place = widget->geometry();
        const auto inItalian = italian.find(widget->objectName());
        if (inItalian != italian.end() && !inItalian->second.contains(place))
            found << QStringLiteral("%1: at %2,%3 %4x%5, outside the Italian place")
                         .arg(what)
                         .arg(place.x())
                         .arg(place.y())
                         .arg(place.width())
                         .arg(place.height());
        const QString text = cut(widget, place);
        const bool byDesign = language == Language::Italian &&
                              ItalianCutByDesign.contains(windowName + u' ' + widget->objectName());
        if (!text.isEmpty() && !byDesign)
            found << what + QStringLiteral(": ") + text;
    }
    return found;
}

// The motor window on the virtual port on a clock of the test's own, shown.
struct MotorOnItsOwn
{
    explicit MotorOnItsOwn(const std::string &folder)
    {
        system.folders.insert(folder);
        system.executable = folder + "/moradel";
        system.files[folder + "/tavrenio.sys"] = "port = virtual\n";
        host = std::make_unique<platform::LinuxHost>(system);
        tavrenio::initialization(*host);
        host->keepWriteHistory(true);
        motor = std::make_unique<VirtualMotorWindow>(*host);
        motor->resize(VirtualMotorWindow::DesignedWidth, VirtualMotorWindow::DesignedHeight);
        motor->show();
    }
    ~MotorOnItsOwn()
    {
        motor.reset();
        tavrenio::finalization();
    }
    MotorOnItsOwn(const MotorOnItsOwn &) = delete;
    MotorOnItsOwn &operator=(const MotorOnItsOwn &) = delete;

    // Writes the phases, each `gap` µs after the last.
    void write(std::initializer_list<int> values, std::uint64_t gap = 20'000)
    {
        for (const int value : values) {
            system.now += gap;
            tavrenio::PortWriteX(0x378, 0, platform::DWORD(value));
        }
    }

    support::FakeLinuxSystem system;
    std::unique_ptr<platform::LinuxHost> host;
    std::unique_ptr<VirtualMotorWindow> motor;
};

} // namespace

class TestEnglishWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mainWindow_data();
    void mainWindow();
    void aboutWindow_data();
    void aboutWindow();
    void motorWindow_data();
    void motorWindow();
    void altKeysEachOnOneControl_data();
    void altKeysEachOnOneControl();
    void messageBoxes_data();
    void messageBoxes();

private:
    void languages();
    void start(Language language, bool driverOpens = true);
    void stop();
    template<typename W>
    W *widget(const char *name) const
    {
        return m_main->findChild<W *>(QLatin1String(name));
    }

    std::unique_ptr<platform::test::TestHost> m_host;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_previousFolder;
    std::unique_ptr<TMain> m_main;
    bool m_started = false;
};

void TestEnglishWindows::initTestCase()
{
    // The widths below are those of the fonts the windows ask for: another family measures
    // other widths, and would pass or fail by chance.
    const QFontInfo sans(fonts::sans(11));
    if (sans.family() != QLatin1String("Liberation Sans"))
        QFAIL(qPrintable(QStringLiteral("the windows' font is %1, not Liberation Sans: install "
                                        "fonts-liberation")
                             .arg(sans.family())));
    QVERIFY2(englishTexts().loaded(), "translations/moradel_en.ts not read");
}

void TestEnglishWindows::init()
{
    m_host = std::make_unique<platform::test::TestHost>();
    m_program = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    m_host->modulePath = m_program->filePath("moradel").toStdString();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_work->path());
}

void TestEnglishWindows::cleanup()
{
    stop();
    QDir::setCurrent(m_previousFolder);
    m_work.reset();
    m_program.reset();
    m_host.reset();
}

void TestEnglishWindows::cleanupTestCase()
{
    language::Install(Language::Italian);
}

void TestEnglishWindows::languages()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Italian") << Language::Italian;
}

void TestEnglishWindows::start(Language language, bool driverOpens)
{
    QCOMPARE(language::Install(language), language);
    if (!driverOpens) {
        m_host->setDefault("CreateFileA", platform::ERROR_FILE_NOT_FOUND);
        m_host->setDefault("StartServiceA", platform::ERROR_FILE_NOT_FOUND);
    }
    tavrenio::initialization(*m_host);
    m_started = true;
    m_main = std::make_unique<TMain>(*m_host, driverNotes());
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestEnglishWindows::stop()
{
    m_main.reset();
    if (m_started)
        tavrenio::finalization();
    m_started = false;
}

void TestEnglishWindows::mainWindow_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("driverOpens");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("English, driver started")
        << Language::English << true << "Driver started successfully!"
        << "Virtual port at 378: no hardware connected, the values written stay in memory.";
    QTest::newRow("English, driver not started")
        << Language::English << false << "The driver cannot be started. Something is wrong!"
        << "The driver was not started: tavrenio.sys must lie beside the program, in a folder "
           "whose path is at most 241 characters long.";
    QTest::newRow("Italian, driver started")
        << Language::Italian << true << "Driver avviato con successo !"
        << QString::fromUtf8(DriverDescription);
    QTest::newRow("Italian, driver not started")
        << Language::Italian << false
        << QString::fromUtf8("Non è possibile avviare il driver. Qualcosa è sbagliato !")
        << QString::fromUtf8(DriverFailure);
}

void TestEnglishWindows::mainWindow()
{
    QFETCH(Language, language);
    QFETCH(bool, driverOpens);
    QFETCH(QString, status);
    QFETCH(QString, tooltip);
    Places italian;
    if (language == Language::English) {
        start(Language::Italian, driverOpens);
        italian = placesOf(m_main.get());
        stop();
    }
    start(language, driverOpens);
    QCOMPARE(m_main->size(), QSize(398, 410));
    const QStringList found = faults(m_main.get(), language, italian);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    auto *bar = widget<QStatusBar>("sbBar");
    QCOMPARE(bar->findChild<QLabel *>()->text(), status);
    QCOMPARE(bar->toolTip(), tooltip);
}

void TestEnglishWindows::aboutWindow_data()
{
    languages();
}

void TestEnglishWindows::aboutWindow()
{
    QFETCH(Language, language);
    ErrorReport report;
    Places italian;
    if (language == Language::English) {
        language::Install(Language::Italian);
        italian = placesOf(std::make_unique<TForm1>(report).get());
    }
    QCOMPARE(language::Install(language), language);
    TForm1 about(report);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(362, 204));
    const QStringList found = faults(&about, language, italian);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestEnglishWindows::motorWindow_data()
{
    languages();
}

// The motor window in the states whose texts are the longest: each direction, a half turn of the
// field, writes lost, half steps, a STEP/DIR driver; its numbers in the language's own.
void TestEnglishWindows::motorWindow()
{
    QFETCH(Language, language);
    QCOMPARE(language::Install(language), language);
    const bool english = language == Language::English;
    MotorOnItsOwn own(m_work->path().toStdString());
    VirtualMotorWindow &motor = *own.motor;
    QVERIFY(QTest::qWaitForWindowExposed(&motor));
    auto *figures = motor.findChild<TextLines *>(QStringLiteral("figures"));
    QStringList found;
    const auto look = [&](const char *state) {
        motor.poll();
        QApplication::processEvents();
        for (const QString &fault : faults(&motor, language))
            found << QStringLiteral("%1: %2").arg(QLatin1String(state), fault);
    };

    look("at rest");
    own.write({1, 2, 4, 8, 1, 2, 4, 8, 1});
    look("forward");
    QVERIFY2(
        figures->text().contains(english ? "Phase period: 20.00 ms" : "Periodo di fase: 20,00 ms"),
        qPrintable(figures->text()));
    own.write({8, 4, 2, 1, 8, 4, 2, 1, 8});
    look("backward");
    own.write({2});
    look("half a turn of the field");

    // More writes than the port keeps between two looks.
    for (int i = 0; i < 20'000; ++i)
        own.write({1 << (i % 4)}, 50);
    motor.poll();
    QVERIFY2(figures->text().contains(english
                                          ? QRegularExpression("\nNot drawn: \\d+ writes$")
                                          : QRegularExpression("\nNon disegnate: \\d+ scritture$")),
             qPrintable(figures->text()));
    look("writes not drawn");
    // One write is one in either language's plural forms.
    QCOMPARE(VirtualMotorWindow::tr("\nNon disegnate: %n scritture", nullptr, 1),
             english ? QString("\nNot drawn: 1 write") : QString("\nNon disegnate: 1 scritture"));

    platform::OutputConfig halves;
    halves.mode = platform::OutputMode::HalfSteps;
    motor.setOutputConfig(halves);
    own.write({1, 3, 2, 6, 4, 12, 8, 9, 1});
    look("half steps");

    platform::OutputConfig stepDir;
    stepDir.mode = platform::OutputMode::StepDir;
    motor.setOutputConfig(stepDir);
    for (int i = 0; i < 20; ++i)
        own.write({0, 1});
    look("STEP/DIR");
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestEnglishWindows::altKeysEachOnOneControl_data()
{
    languages();
}

// Each Alt key presses one control; in English "Save and Exit" has a letter of its own, where
// the Italian shares STOP's and leaves it to STOP.
void TestEnglishWindows::altKeysEachOnOneControl()
{
    QFETCH(Language, language);
    start(language);
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    std::map<QString, QString> keys; // a key's text, the control that has it
    for (QAbstractButton *button : m_main->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(m_main.get()))
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        if (language == Language::English)
            QVERIFY2(button->shortcut() == mnemonic, qPrintable(button->text()));
        if (button->shortcut().isEmpty())
            continue;
        const QString key = button->shortcut().toString();
        QVERIFY2(!keys.count(key), qPrintable(key + ": " + keys[key] + ", " + button->text()));
        keys[key] = button->text();
    }

    int stops = 0;
    connect(widget<QPushButton>("BitBtn3"), &QAbstractButton::clicked, this, [&] { ++stops; });
    QSignalSpy closed(m_main.get(), &TMain::closed);
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(stops, 1);
    if (language == Language::English) {
        QTest::keyClick(m_main.get(), Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(QFile::exists(m_program->filePath("moradel.INI")));
        QVERIFY(QFile::exists(m_work->filePath("sequenza_temp.txt")));
    }
    QCOMPARE(stops, 1);
}

void TestEnglishWindows::messageBoxes_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QString>("expected"); // a regular expression
    for (const Language language : {Language::English, Language::Italian}) {
        const bool english = language == Language::English;
        const auto add = [&](const char *name, const char *raise, const QString &expected) {
            QTest::addRow("%s, %s", english ? "English" : "Italian", name)
                << language << QString::fromLatin1(raise) << expected;
        };
        add("a port that does not convert", "conversion",
            QRegularExpression::escape("'$' is not a valid integer value."));
        add("a sequence file that cannot be opened", "open",
            QStringLiteral(
                "^Cannot open file \".*/manca\\.txt\"\\. No such file or directory\\.$"));
        add("an error of no known kind", "unknown",
            english ? QStringLiteral("^Unknown error\\.$")
                    : QStringLiteral("^Errore sconosciuto\\.$"));
        add("the problems of [Uscita]", "output",
            english
                ? QStringLiteral("^\\[Uscita\\] step: value \"D9\" is not valid; accepted: D0 to "
                                 "D7, each line once only\n[\\s\\S]*The settings of "
                                 "\\[Uscita\\] are not applied: [^\n]*corrected\\.$")
                : QStringLiteral("^\\[Uscita\\] step: valore \"D9\" non valido; ammessi: da D0 "
                                 "a D7, ogni linea una volta sola\n[\\s\\S]*Le impostazioni di "
                                 "\\[Uscita\\] non sono applicate: [^\n]*corrette\\.$"));
        add("an export with nowhere to go", "export",
            english ? QStringLiteral("^Cannot save .*/moradel\\.vcd: No space left on device\\.$")
                    : QStringLiteral("^Impossibile salvare .*/moradel\\.vcd: No space left on "
                                     "device\\.$"));
    }
}

// The standard box of the error report, shown and taken down with its OK, in either language:
// the Parts' English messages as they are, the panel's own in the language, nothing cut.
void TestEnglishWindows::messageBoxes()
{
    QFETCH(Language, language);
    QFETCH(QString, raise);
    QFETCH(QString, expected);
    // The motor window's export runs on a port of its own, the others on the main window's.
    std::unique_ptr<MotorOnItsOwn> own;
    if (raise == QLatin1String("export")) {
        QCOMPARE(language::Install(language), language);
        own = std::make_unique<MotorOnItsOwn>(m_work->path().toStdString());
    } else {
        start(language);
    }

    QStringList texts;
    QStringList found;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QApplication::processEvents();
        texts << box->text();
        found << faults(box, language, {}, {box->text()});
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(20);

    if (raise == QLatin1String("conversion")) {
        m_main->ePort.setText("");
        widget<QPushButton>("Button2")->click();
    } else if (raise == QLatin1String("open")) {
        const QString missing = m_work->filePath("manca.txt");
        m_main->OpenDialog1.setRunner([missing](QFileDialog &dialog) {
            dialog.selectFile(missing);
            return true;
        });
        widget<QPushButton>("BitBtn5")->click();
    } else if (raise == QLatin1String("unknown")) {
        m_main->report().run([] { throw 42; });
    } else if (raise == QLatin1String("output")) {
        // As the window reports a settings file's bad [Uscita]: the core's text, thrown.
        if (language == Language::English && !SettingsHandTexts)
            QSKIP("the settings still write their problems as Italian sentences");
        const std::map<std::string, std::string> keys = {{"modo", "step/dir"}, {"step", "D9"}};
        const auto problems =
            settings::ParseOutputSettings([&keys](const std::string &key) {
                const auto value = keys.find(key);
                return value == keys.end() ? std::nullopt : std::optional(value->second);
            }).report(true);
        QVERIFY(!problems.empty());
        m_main->report().run([&problems] { throwProblems(problems); });
    } else {
        own->write({1, 2});
        const QString path = m_work->filePath("moradel.vcd");
        own->motor->setExportSeams(
            [path](QFileDialog &dialog) {
                dialog.selectFile(path);
                return true;
            },
            [](const std::string &, std::string_view) { return ENOSPC; });
        own->motor->findChild<QPushButton *>(QStringLiteral("esportaVcd"))->click();
    }
    watch.stop();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(QRegularExpression(expected).match(texts[0]).hasMatch(), qPrintable(texts[0]));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

MORADEL_TEST_MAIN(TestEnglishWindows)
#include "TestEnglishWindows.moc"
