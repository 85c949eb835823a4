// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the About window: design, start-up, exit, closing, error report, keys.
#include "platform/test/TestHost.h"
#include "port/tavrenio.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Glyphs.h"
#include "ui/Help.h"
#include "ui/HelpBrowser.h"
#include "ui/ShellOpen.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// Latin-1 turns each byte into one character and the file is opened without text mode, so "\r\n"
// can be compared as written. The placeholder makes a file that cannot be opened differ from an
// empty one.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(file.readAll());
}

// Without text mode the bytes go out unchanged, line breaks included. The file is closed when the
// function returns, so it is complete before a following start() reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Each test works on its own simulated host and two temporary folders, one for the program and one
// as current folder. init() prepares these but builds no window: a test first sets up files and
// host failures, then calls start() itself.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialState();
    void formCreateReadsSettings();
    void formCreateShowsDriverFailure();
    void driverNotesReadAgainWhenTheTooltipShows();
    void startUpNeverWaitsForAFifo();
    void picture();
    void glyphsAreTheirPictures();

    void saveAndExitWritesBothFilesAndEnds();
    void closeBoxWritesNothing();
    void saveAndExitFailures();
    void closeDuringHandlerWaitsForIt();
    void quitDuringTheLongestPauseAfterStop_data();
    void quitDuringTheLongestPauseAfterStop();
    void errorReportOfAHandler();

    void enterAndEsc_data();
    void enterAndEsc();
    void enterCommitsTheFieldFirst();
    void altS();

    void aboutWindow();
    void linksAndHelp();

private:
    void start();
    // Finds a control of the main window by its object name. Tests use this, and not findChild on
    // m_main, because the About window has some of the same names.
    QWidget *control(const char *name) const;
    // Gives null when the name is unknown or the control is of another class, and most callers use
    // the result at once. The class asked for must therefore match the real widget.
    template<typename W>
    W *widget(const char *name) const
    {
        return qobject_cast<W *>(control(name));
    }
    void countPresses();
    // The program derives this name from the host's modulePath: "moradel" in the program folder
    // gives "moradel.INI" beside it.
    QString settingsFile() const { return m_program->filePath("moradel.INI"); }
    // This file belongs to the current folder, not the program's, and init() makes m_work the
    // current folder.
    QString sequenceFile() const { return m_work->filePath("sequenza_temp.txt"); }

    std::unique_ptr<platform::test::TestHost> m_host;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_previousFolder;
    // Declared after m_host, which the window refers to, so that it would also be destroyed before
    // it if cleanup() had not done so.
    std::unique_ptr<TMain> m_main;
    // Set by start() and not cleared between tests, so a test may use it only after its own
    // start().
    TForm1 *m_form1 = nullptr;
    QStringList m_reports;
    QList<QUrl> m_opened;
    std::map<std::string, int> m_presses;
};

// Runs before each test and each data row. One object of the class serves them all, so the
// recorded reports, links and presses have to be emptied here.
void TestMainForm::init()
{
    m_host = std::make_unique<platform::test::TestHost>();
    m_program = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    // Only the folder and the name count: no file is created at this path. The settings, the
    // picture and the help page are looked for beside it.
    m_host->modulePath = m_program->filePath("moradel").toStdString();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_work->path());
    m_reports.clear();
    m_opened.clear();
    m_presses.clear();
    // Links that a test clicks are recorded here and do not reach the desktop's browser.
    SetShellOpener([this](const QUrl &url) { m_opened << url; });
}

// Runs after a failed test as well. The order matters: the window goes first because it refers to
// the host, then the driver unit that was initialised with the host, and the host last. The
// current folder is restored before the temporary folder that held that place is removed.
void TestMainForm::cleanup()
{
    m_main.reset();
    tavrenio::finalization();
    SetShellOpener({});
    QDir::setCurrent(m_previousFolder);
    m_work.reset();
    m_program.reset();
    m_host.reset();
}

// The program body's steps, on the test host.
void TestMainForm::start()
{
    // The driver has to be tried before the form is built, since the form's status bar shows
    // whether it opened.
    tavrenio::initialization(*m_host);
    // The first note becomes the status bar's tooltip when the driver opened, the second when it
    // did not; initialState() and formCreateShowsDriverFailure() each check one.
    m_main = std::make_unique<TMain>(
        *m_host,
        TMain::DriverNotes{platform::Text::Verbatim("Porta virtuale a 378: nessun hardware"),
                           platform::Text::Verbatim("Manca tavrenio.sys")});
    m_form1 = new TForm1(m_main->report(), m_main.get());
    m_main->setAboutWindow(m_form1);
    // Errors of the handlers are collected as text for comparison, so no message box stops the
    // test.
    m_main->report().setPresenter([this](const QString &text) { m_reports << text; });
}

QWidget *TestMainForm::control(const char *name) const
{
    // The search also goes down into windows that are children of the main one. BitBtn1, for
    // example, is a button of GroupBox2 and also the About window's button; the comparison of
    // window() keeps the main window's.
    for (QWidget *w : m_main->findChildren<QWidget *>(QLatin1String(name))) {
        if (w->window() == m_main.get())
            return w;
    }
    return nullptr;
}

// Counts the presses as the buttons report them; their own handlers run as well.
void TestMainForm::countPresses()
{
    // Needs the window of start(), as it connects to its buttons. A button gets an entry in the
    // map only when it is pressed, so comparing the whole map also proves that the other two were
    // not.
    for (const auto &[name, label] :
         {std::pair{"BitBtn7", "Avvia"}, std::pair{"BitBtn3", "STOP"}, std::pair{"Button3", "+"}}) {
        connect(widget<QPushButton>(name), &QAbstractButton::clicked, this,
                [this, press = std::string(label)] { ++m_presses[press]; });
    }
}

void TestMainForm::initialState()
{
    const QFont applicationFont = QGuiApplication::font();
    start();
    // The form lends the application its font only while it is built: the boxes and windows
    // that come later keep the desktop's.
    QCOMPARE(QGuiApplication::font(), applicationFont);
    QCOMPARE(m_main->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Moradel - v.2.0b"));
    QCOMPARE(m_main->size(), QSize(398, 410));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(m_main->minimumSize(), m_main->maximumSize());
    QVERIFY(!(m_main->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_main->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(m_main->pos(), QPoint(737, 118));

    // NoBox stands in the rows of controls that are not check boxes; the tick is compared for
    // check boxes alone.
    enum Tick { NoBox, Unticked, Ticked };
    // One row for each control. The place is relative to the parent named beside it, and the text
    // is whatever the control shows as its caption, content, choice or value.
    const struct
    {
        const char *name;
        const char *parent;
        QRect place;
        const char *text;
        bool enabled;
        Tick tick;
        bool visible;
    } controls[] = {
        {"Label12",
         "Main",
         {8, 0, 395, 16},
         "SEQUENZE AUTOMATICHE MOVIMENTO Motori Passo-Passo   ",
         true,
         NoBox,
         true},
        {"Label13", "Main", {8, 264, 97, 13}, "Sequenza istruzioni :", true, NoBox, true},
        {"Label5", "Main", {336, 260, 52, 13}, "Motore ON", true, NoBox, true},
        {"GroupBox1", "Main", {8, 24, 177, 121}, "Impostazioni", true, NoBox, true},
        {"Label3",
         "GroupBox1",
         {8, 60, 148, 13},
         "Sequenza passi in esadecimale",
         true,
         NoBox,
         true},
        {"Label4", "GroupBox1", {56, 28, 68, 13}, "Indirizzo porta:", true, NoBox, true},
        {"ePort", "Main", {142, 49, 35, 22}, "378", true, NoBox, true},
        {"coDataType", "Main", {182, 20, 81, 21}, "Byte ", true, NoBox, false},
        {"sbBar", "Main", {0, 391, 398, 19}, "Driver avviato con successo !", true, NoBox, true},
        {"cbDirect", "Main", {184, 55, 57, 18}, "Direct", true, Unticked, false},
        {"Edit1", "Main", {24, 109, 25, 22}, "00", true, NoBox, true},
        {"Edit2", "Main", {64, 109, 25, 22}, "00", true, NoBox, true},
        {"Edit3", "Main", {104, 109, 25, 22}, "00", true, NoBox, true},
        {"Edit4", "Main", {144, 109, 25, 22}, "00", true, NoBox, true},
        {"GroupBox2", "Main", {192, 64, 201, 193}, " Movimento continuo ", true, NoBox, true},
        {"Label6", "GroupBox2", {8, 160, 23, 13}, "Vmin", true, NoBox, true},
        {"Label7", "GroupBox2", {168, 160, 26, 13}, "Vmax", true, NoBox, true},
        {"Label8", "GroupBox2", {16, 100, 120, 13}, "Tempo di ritardo a Vmax :", true, NoBox, true},
        {"TrackBar1", "GroupBox2", {8, 128, 185, 33}, "0", true, NoBox, true},
        {"CheckBox1", "GroupBox2", {16, 24, 97, 17}, "ON", true, Unticked, true},
        {"CheckBox2", "GroupBox2", {112, 24, 81, 17}, "Inverti moto", true, Unticked, true},
        {"BitBtn1", "GroupBox2", {16, 56, 73, 33}, "&Avvia", false, NoBox, true},
        {"BitBtn3", "GroupBox2", {112, 56, 73, 33}, "&STOP", true, NoBox, true},
        {"Edit6", "Main", {336, 160, 33, 21}, "2", true, NoBox, true},
        {"Edit7", "Main", {280, 224, 33, 21}, "100", true, NoBox, true},
        {"Button2", "Main", {192, 32, 73, 25}, "Azzera porta", true, NoBox, true},
        {"GroupBox3", "Main", {8, 152, 177, 105}, " Movimento passi ", true, NoBox, true},
        {"Label1", "GroupBox3", {56, 24, 65, 13}, "Tempo ritardo", true, NoBox, true},
        {"Label2", "GroupBox3", {72, 50, 39, 13}, "N° passi", true, NoBox, true},
        {"Label10", "GroupBox3", {64, 74, 71, 13}, "Passo corrente", true, NoBox, true},
        {"Button3", "GroupBox3", {16, 24, 25, 25}, "+", true, NoBox, true},
        {"Button4", "GroupBox3", {16, 64, 25, 25}, "-", true, NoBox, true},
        {"Edit8", "GroupBox3", {120, 48, 41, 21}, "1", true, NoBox, true},
        {"Edit9", "GroupBox3", {144, 72, 17, 21}, "0", false, NoBox, true},
        {"Edit5", "Main", {136, 176, 33, 21}, "1", true, NoBox, true},
        {"BitBtn6", "Main", {336, 32, 57, 25}, "&Help", true, NoBox, true},
        {"BitBtn2", "Main", {264, 344, 105, 33}, "&Salva ed Esci", true, NoBox, true},
        {"Button1", "Main", {272, 32, 57, 25}, "About...", true, NoBox, true},
        {"BitBtn4", "Main", {77, 352, 73, 25}, "Clear all", false, NoBox, true},
        {"BitBtn5", "Main", {240, 280, 73, 25}, " Load", true, NoBox, true},
        {"BitBtn7", "Main", {320, 280, 75, 25}, "Avvia", false, NoBox, true},
        {"BitBtn8", "Main", {320, 304, 75, 25}, "Ferma", false, NoBox, true},
        {"CheckBox3", "Main", {160, 356, 73, 17}, "Ripeti ciclo", true, Unticked, true},
        {"CheckBox4", "Main", {8, 356, 65, 17}, "Edit mod", true, Unticked, true},
        {"Memo1", "Main", {8, 280, 225, 65}, "\n", true, NoBox, true},
        {"BitBtn9", "Main", {240, 304, 73, 25}, " Salva", true, NoBox, true},
        {"abil", "Main", {336, 320, 49, 17}, "abil", true, Unticked, false},
    };
    for (const auto &c : controls) {
        const QByteArray what = c.name;
        QWidget *w = control(c.name);
        QVERIFY2(w, what);
        QCOMPARE(w->parentWidget()->objectName(), QLatin1String(c.parent));
        QString text;
        // Labels are checked apart because their width depends on the font: the position must
        // match exactly, while the width may exceed the design's and has to be enough for the
        // whole text.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
            // A label may grow to the right to show its whole text, never shrink or move.
            QCOMPARE(w->pos(), c.place.topLeft());
            QVERIFY2(w->width() >= c.place.width() && w->width() >= label->sizeHint().width(),
                     what);
        } else {
            QCOMPARE(w->geometry(), c.place);
            // The order of these cases matters. GroupBox1 contains labels of its own, so its title
            // has to be read before the last case, which takes the text of a label inside the
            // widget and serves the status bar.
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                text = edit->text();
            else if (auto *group = qobject_cast<QGroupBox *>(w))
                text = group->title();
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                text = combo->currentText();
            else if (auto *slider = qobject_cast<QSlider *>(w))
                text = QString::number(slider->value());
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
                text = memo->toPlainText();
            else if (w->findChild<QLabel *>())
                text = w->findChild<QLabel *>()->text();
        }
        QVERIFY2(text == QString::fromUtf8(c.text), what + ": " + text.toUtf8());
        QVERIFY2(w->isEnabled() == c.enabled, what);
        // The window is not shown in this test, so isVisible() would be false for every control.
        // isVisibleTo() tells whether a control would appear once the window does.
        QVERIFY2(w->isVisibleTo(m_main.get()) == c.visible, what);
        if (auto *box = qobject_cast<QCheckBox *>(w))
            QVERIFY2(box->isChecked() == (c.tick == Ticked), what);
    }

    // The rest of the design that is not a caption.
    QCOMPARE(m_main->Memo1.text(), std::string("\r\n"));
    QCOMPARE(m_main->Memo1.lineCount(), 1);
    QVERIFY(m_main->Memo1.readOnly());
    QCOMPARE(m_main->ePort.maxLength(), 4);
    // Here 0 does not cut the text: the box holds "00" in the table above.
    QCOMPARE(m_main->Edit1.maxLength(), 0);
    QCOMPARE(widget<QComboBox>("coDataType")->count(), 3);
    QCOMPARE(widget<QComboBox>("coDataType")->itemText(2), QStringLiteral("Dword "));
    QCOMPARE(m_main->coDataType.itemIndex(), 0);
    QCOMPARE(m_main->coDataType.tag(), 2);
    QCOMPARE(m_main->TrackBar1.max(), 50);
    QCOMPARE(widget<QSlider>("TrackBar1")->tickInterval(), 10);
    QCOMPARE(widget<QLineEdit>("Edit7")->toolTip(),
             QStringLiteral("Tempo di ritardo corrente in ms"));
    // Both timers are off at the start, so nothing moves until a control is used.
    QVERIFY(!m_main->Timer1.enabled());
    QCOMPARE(m_main->Timer1.interval(), 1000u);
    QVERIFY(!m_main->Timer2.enabled());
    QCOMPARE(m_main->Timer2.interval(), 500u);
    QCOMPARE(m_main->Shape1.colour(), motion::Colour::Red);
    QCOMPARE(widget<QStatusBar>("sbBar")->toolTip(),
             QStringLiteral("Porta virtuale a 378: nessun hardware"));
    QVERIFY(!m_form1->isVisible());

    // Tab walks the controls in the design's order.
    QStringList walk;
    // The focus chain is a ring and ePort itself qualifies, so the loop ends after eight names
    // even if fewer controls can take the focus; names would then repeat and the comparison fail.
    // Hidden and disabled controls are passed over, as Tab does.
    for (QWidget *w = control("ePort"); walk.size() < 8; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(m_main.get()))
            walk << w->objectName();
    }
    QCOMPARE(walk, (QStringList{"ePort", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "TrackBar1",
                                "CheckBox1"}));
}

void TestMainForm::formCreateReadsSettings()
{
    // Written before start(), because the form reads its settings while it is built. Passo2 and
    // Passo4 are left out on purpose to show that a missing key leaves the design's "00".
    writeFile(settingsFile(), "[Indirizzo porta]\r\nIndirizzo=12345\r\n"
                              "[Sequenza passi]\r\nPasso1=a0\r\nPasso3=0C\r\n"
                              "[Ritardo a Vmax]\r\nTempo=7\r\n");
    start();
    QCOMPARE(m_main->ePort.text(), std::string("12345")); // longer than the typing limit, whole
    // The steps are kept as typed in the file: "a0" is not turned into capitals, nor "0C" into a
    // number.
    QCOMPARE(m_main->Edit1.text(), std::string("a0"));
    QCOMPARE(m_main->Edit2.text(), std::string("00"));
    QCOMPARE(m_main->Edit3.text(), std::string("0C"));
    QCOMPARE(m_main->Edit4.text(), std::string("00"));
    // Tempo belongs to Edit6. Edit7, the current delay, is not in the file and keeps its 100.
    QCOMPARE(m_main->Edit6.text(), std::string("7"));
    QCOMPARE(m_main->Edit7.text(), std::string("100"));
    QCOMPARE(m_main->Edit5.text(), std::string("1"));
    QCOMPARE(m_main->coDataType.itemIndex(), 0);
    QCOMPARE(m_main->coDataType.tag(), 2);
    QVERIFY(m_reports.isEmpty());
}

void TestMainForm::formCreateShowsDriverFailure()
{
    // Both ways to the driver have to fail, opening it and starting its service, and both before
    // start(), which makes the attempt.
    m_host->setDefault("CreateFileA", platform::ERROR_FILE_NOT_FOUND);
    m_host->setDefault("StartServiceA", platform::ERROR_FILE_NOT_FOUND);
    start();
    QVERIFY(!tavrenio::DriverOpened());
    auto *bar = widget<QStatusBar>("sbBar");
    QCOMPARE(bar->findChild<QLabel *>()->text(),
             QStringLiteral("Non è possibile avviare il driver. Qualcosa è sbagliato !"));
    QCOMPARE(bar->toolTip(), QStringLiteral("Manca tavrenio.sys"));
    QVERIFY(m_reports.isEmpty()); // a driver that did not start is no error
}

void TestMainForm::driverNotesReadAgainWhenTheTooltipShows()
{
    start();
    QVERIFY(tavrenio::DriverOpened());
    auto *bar = widget<QStatusBar>("sbBar");
    QString description = QStringLiteral("Porta GPIO: linee 17 18 27 22");
    // The source captures the variable by reference, so each call gives the text of that moment.
    // The change below comes after the source is set, and the bar can show it only by asking
    // again.
    m_main->setDriverNotesSource([&] {
        return TMain::DriverNotes{platform::Text::Verbatim(description.toStdString()), {}};
    });
    description = QStringLiteral("Porta GPIO: 3 scritture non sono arrivate");
    // The label that fills the bar passes the tooltip's request on to the bar.
    auto *label = bar->findChild<QLabel *>();
    // The event is made by hand and sent to the label, as a resting mouse would do. sendEvent()
    // returns after it has been handled, so the tooltip can be compared at once.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &help);
    QCOMPARE(bar->toolTip(), description);
}

void TestMainForm::startUpNeverWaitsForAFifo()
{
    // Nothing writes to them: a blocking read would keep the window from ever opening.
    QCOMPARE(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0666), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(m_program->filePath("motore.jpg")).constData(), 0666), 0);
    // If the form opened either pipe in the ordinary blocking way, the test would stop here and
    // reach no comparison. The values below are the defaults, as when the files do not exist.
    start();
    QCOMPARE(m_main->ePort.text(), std::string("378"));
    QCOMPARE(m_main->Edit6.text(), std::string("2"));
    QVERIFY(!widget<QStatusBar>("sbBar")->findChild<QLabel *>()->text().isEmpty());
    QVERIFY(widget<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(m_reports.isEmpty());
}

void TestMainForm::picture()
{
    start();
    QVERIFY(widget<QLabel>("Image1")->pixmap().isNull()); // no picture beside the program
    // The picture is looked for while the form is built, so showing it takes a new window. Without
    // the reset, start() would build the second window before its assignment destroyed the first.
    m_main.reset();

    QVERIFY(QFile::copy(QStringLiteral(MORADEL_DATA_DIR "/motore.jpg"),
                        m_program->filePath("motore.jpg")));
    start();
    QCOMPARE(widget<QLabel>("Image1")->pixmap().size(), QSize(41, 41));
}

// The pixels built into the program are those of the PNG files as Qt reads them, and the main
// window's icon and glyphs are all built in: the window shows what reading the files would show.
void TestMainForm::glyphsAreTheirPictures()
{
    start();
    QStringList shown = {QStringLiteral(":/moradel.png")};
    for (const char *name : {"retry", "no", "help", "exit", "cancel", "load", "yes", "salva"})
        shown << QStringLiteral(":/glyphs/%1.png").arg(QLatin1String(name));
    // All files of the glyph folder are added to the ones the window shows. Those in both lists
    // are simply compared twice.
    QStringList resources = shown;
    for (const QString &file : QDir(QStringLiteral(":/glyphs")).entryList())
        resources << QStringLiteral(":/glyphs/") + file;
    for (const QString &resource : resources) {
        const QImage built = glyphs::picture(resource);
        // A file in the folder may lack a built-in picture as long as the window does not use it;
        // for the names in shown, a missing one is a failure.
        if (built.isNull()) {
            QVERIFY2(!shown.contains(resource), qPrintable(resource));
            continue;
        }
        const QImage read(resource);
        // Format and size come first, since comparing raw bytes means something only when both
        // agree. The rows are then compared one by one so that a failure can name the row.
        QCOMPARE(built.format(), read.format());
        QCOMPARE(built.size(), read.size());
        for (int y = 0; y < read.height(); ++y)
            QVERIFY2(std::memcmp(built.constScanLine(y), read.constScanLine(y),
                                 std::size_t(read.bytesPerLine())) == 0,
                     qPrintable(resource + QStringLiteral(", row %1").arg(y)));
        QCOMPARE(glyphs::icon(resource).availableSizes(), QIcon(resource).availableSizes());
    }
    // An unknown name gives an empty picture and an icon without sizes, not an error.
    QVERIFY(glyphs::picture(u":/glyphs/none.png").isNull());
    QVERIFY(glyphs::icon(QStringLiteral(":/glyphs/none.png")).availableSizes().isEmpty());
}

void TestMainForm::saveAndExitWritesBothFilesAndEnds()
{
    start();
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    m_main->Edit1.setText("0A");
    // The memo is read-only in the design, which stops the user's typing but not a text set by the
    // program.
    m_main->Memo1.setText("STOP 1000\r\nSTART 3000 20\r\n");

    widget<QPushButton>("BitBtn2")->click();

    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(fileText(settingsFile()).contains("[Sequenza passi]\r\nPasso1=0A\r\n"));
    // The sequence file holds the memo's text byte for byte, with its "\r\n" line breaks and
    // nothing added.
    QCOMPARE(fileText(sequenceFile()), QStringLiteral("STOP 1000\r\nSTART 3000 20\r\n"));
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_main->isVisible());
}

void TestMainForm::closeBoxWritesNothing()
{
    start();
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    // The same end as with "&Salva ed Esci", one closed signal, but without its two files: leaving
    // by the close box discards the changes.
    m_main->close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(!QFile::exists(sequenceFile()));
}

void TestMainForm::saveAndExitFailures()
{
    // The settings cannot be written: nothing else happens.
    m_host->modulePath = m_program->filePath("missing/moradel").toStdString();
    start();
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    widget<QPushButton>("BitBtn2")->click();
    QCOMPARE(m_reports,
             QStringList{"Unable to write to " + m_program->filePath("missing/moradel.INI") + "."});
    QVERIFY(!QFile::exists(sequenceFile()));
    QVERIFY(m_main->isVisible());

    // The working sequence file cannot be created: the settings are written, the window stays.
    m_reports.clear();
    // The same window goes on. The next press writes to the new place, so the path is taken from
    // the host at each save and not kept from the start.
    m_host->modulePath = m_program->filePath("moradel").toStdString();
    // A folder that already has the file's name prevents its creation whatever rights the user
    // has, which a write-protected folder would not do for an administrator.
    QVERIFY(QDir(m_work->path()).mkdir("sequenza_temp.txt"));
    widget<QPushButton>("BitBtn2")->click();
    QCOMPARE(m_reports.size(), 1);
    // Only the beginning is compared, because the reason that follows comes from the system.
    QVERIFY2(m_reports[0].startsWith("Cannot create file \"" + sequenceFile() + "\". "),
             qPrintable(m_reports[0]));
    QVERIFY(QFile::exists(settingsFile()));
    QVERIFY(m_main->isVisible());
    QCOMPARE(closed.count(), 0);
}

void TestMainForm::closeDuringHandlerWaitsForIt()
{
    start();
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    bool stillOpen = false;
    bool savedAtOnce = false;
    m_main->Edit7.setText("5");
    // BitBtn1 is disabled in the design, and click() on a disabled button does nothing; ticking
    // "ON" is what makes the run possible.
    widget<QCheckBox>("CheckBox1")->click();
    // While the run goes on: the close box, then "&Salva ed Esci", then "&STOP".
    QTimer::singleShot(20, m_main.get(), [&] { m_main->close(); });
    QTimer::singleShot(40, m_main.get(), [&] {
        widget<QPushButton>("BitBtn2")->click();
        // The files are written at the press itself, although the window has to wait for the run
        // to end. The result is kept in a variable because a failed check inside the lambda would
        // leave only the lambda.
        savedAtOnce = QFile::exists(settingsFile()) && QFile::exists(sequenceFile());
    });
    // The run has no end of its own here, so this press is what lets the click below return. By
    // then the close has been asked for twice, yet closed must be signalled once.
    QTimer::singleShot(60, m_main.get(), [&] {
        stillOpen = m_main->isVisible() && closed.isEmpty();
        widget<QPushButton>("BitBtn3")->click();
    });

    // Blocks while the run goes on and handles events meanwhile, which is how the three timers
    // fire. They therefore have to be set before this line.
    widget<QPushButton>("BitBtn1")->click(); // returns when the run has ended

    QVERIFY(stillOpen);
    QVERIFY(savedAtOnce);
    QCOMPARE(closed.count(), 1); // once the handler has returned
    QVERIFY(!m_main->isVisible());
}

void TestMainForm::quitDuringTheLongestPauseAfterStop_data()
{
    QTest::addColumn<bool>("saveAndExit");
    QTest::newRow("close box") << false;
    QTest::newRow("Salva ed Esci") << true;
}

void TestMainForm::quitDuringTheLongestPauseAfterStop()
{
    QFETCH(bool, saveAndExit);
    start();
    m_main->show();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    // The largest value of a signed 32-bit number, in milliseconds. If stopping did not cut the
    // pause short, the click on BitBtn1 would not return and the test could not end.
    m_main->Edit7.setText("2147483647");
    widget<QCheckBox>("CheckBox1")->click();
    // "&STOP" during the run's first pause of 24.8 days, then the close.
    QTimer::singleShot(20, m_main.get(), [&] { widget<QPushButton>("BitBtn3")->click(); });
    // Here the close follows the stop, the reverse of closeDuringHandlerWaitsForIt(): the run has
    // already been told to end when the window is asked to go.
    QTimer::singleShot(40, m_main.get(), [&] {
        if (saveAndExit)
            widget<QPushButton>("BitBtn2")->click();
        else
            m_main->close();
    });

    widget<QPushButton>("BitBtn1")->click(); // returns when the run has ended

    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_main->isVisible());
}

void TestMainForm::errorReportOfAHandler()
{
    start();
    // The port's text is read as hexadecimal by putting '$' before it, so an empty field leaves
    // the lone '$' that the message quotes. The error comes before any write to the port.
    m_main->ePort.setText("");
    widget<QPushButton>("Button2")->click();
    QCOMPARE(m_reports, QStringList{"'$' is not a valid integer value."});
    QVERIFY(m_host->writes.empty());

    // The application goes on.
    m_main->ePort.setText("378");
    widget<QPushButton>("Button2")->click();
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_host->writes.size(), std::size_t(1));
    // "378" is taken as hexadecimal, so the write goes to port 0x378, which is 888 in decimal.
    QCOMPARE(m_host->writes[0].port, platform::DWORD(0x378));
}

// The rows fix who gets the key. Enter presses "Avvia" if it is enabled, unless a focused button
// or the memo takes it for itself; Esc presses "STOP" from wherever the focus is.
void TestMainForm::enterAndEsc_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("avviaEnabled");
    QTest::addColumn<bool>("memoEditable");
    QTest::addColumn<QString>("pressed"); // what the key pressed, or nothing

    QTest::newRow("line edit, Avvia disabled")
        << "ePort" << int(Qt::Key_Return) << false << false << false << "";
    QTest::newRow("line edit, Avvia enabled")
        << "ePort" << int(Qt::Key_Return) << false << true << false << "Avvia";
    // The keypad's Enter is a key of its own in Qt, Key_Enter and not Key_Return, so it needs a
    // row to itself.
    QTest::newRow("keypad Enter") << "Edit8" << int(Qt::Key_Enter) << true << true << false
                                  << "Avvia";
    QTest::newRow("Esc in a line edit")
        << "Edit6" << int(Qt::Key_Escape) << false << true << false << "STOP";
    QTest::newRow("check box") << "CheckBox2" << int(Qt::Key_Return) << false << true << false
                               << "Avvia";
    QTest::newRow("a focused button takes Enter")
        << "Button3" << int(Qt::Key_Return) << false << true << false << "+";
    QTest::newRow("Esc on a button")
        << "Button3" << int(Qt::Key_Escape) << false << true << false << "STOP";
    // The memo keeps Enter even when it cannot insert a line, so the key does not start a sequence
    // by surprise while the text is being read.
    QTest::newRow("read-only memo keeps Enter")
        << "Memo1" << int(Qt::Key_Return) << false << true << false << "";
    QTest::newRow("memo in edit mode keeps Enter")
        << "Memo1" << int(Qt::Key_Return) << false << true << true << "";
    QTest::newRow("Esc in the memo")
        << "Memo1" << int(Qt::Key_Escape) << false << true << true << "STOP";
}

void TestMainForm::enterAndEsc()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, avviaEnabled);
    QFETCH(bool, memoEditable);
    QFETCH(QString, pressed);

    start();
    m_main->show();
    // Keyboard focus exists only in an active window; without this wait the setFocus() below might
    // not take effect.
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    countPresses();
    // The design starts with "Avvia" disabled and the memo read-only, so each row sets both states
    // itself.
    m_main->BitBtn7.setEnabled(avviaEnabled);
    m_main->Memo1.setReadOnly(!memoEditable);
    QWidget *target = control(focus.toLatin1().constData());
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);

    // Stays empty for the rows where the key presses nothing, which then requires that none of the
    // three counted buttons was pressed.
    std::map<std::string, int> expected;
    if (!pressed.isEmpty())
        expected[pressed.toStdString()] = 1;
    QCOMPARE(m_presses, expected);
    // The memo begins with one line break, and a single Enter has to add exactly one more.
    if (focus == "Memo1" && memoEditable && key == Qt::Key_Return)
        QCOMPARE(m_main->Memo1.text(), std::string("\r\n\r\n")); // a new line instead
}

void TestMainForm::enterCommitsTheFieldFirst()
{
    start();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    std::string seen;
    m_main->BitBtn7.setEnabled(true);
    // The text is read inside the click, so it is what a handler of the button would find at that
    // moment, not what the field holds afterwards.
    connect(widget<QPushButton>("BitBtn7"), &QAbstractButton::clicked, this,
            [&] { seen = m_main->Edit7.text(); });
    auto *edit = widget<QLineEdit>("Edit7");
    edit->setFocus();
    // Selected first, so that the typed "20" replaces the design's "100" and is not added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "20");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(seen, std::string("20"));
}

void TestMainForm::altS()
{
    start();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    countPresses();
    QSignalSpy closed(m_main.get(), &TMain::closed);
    // A line edit gets the focus, so the shortcut has to work from outside the buttons.
    control("Edit5")->setFocus();

    // Both "&STOP" and "&Salva ed Esci" carry the letter S. The key must go to "STOP" alone and
    // not move between the two, as Qt does with a shared mnemonic.
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::AltModifier);

    // At once, not after the animation of a mnemonic's press.
    QCOMPARE(m_presses, (std::map<std::string, int>{{"STOP", 1}}));
    // Long enough for a delayed, animated press to arrive as well; the count must still be one.
    QTest::qWait(150);
    QCOMPARE(m_presses, (std::map<std::string, int>{{"STOP", 1}}));
    // countPresses() does not watch "&Salva ed Esci", so its effects are checked instead: it would
    // have closed the window and written the settings.
    QCOMPARE(closed.count(), 0);
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestMainForm::aboutWindow()
{
    start();
    m_main->show();
    auto *about = widget<QPushButton>("Button1");
    // Searched from the About window, because control() would give the main window's button of the
    // same name.
    auto *ok = m_form1->findChild<QPushButton *>("BitBtn1");

    // The second click finds the window already open and must leave it open, with no error
    // reported.
    about->click();
    about->click();
    QVERIFY(m_form1->isVisible());
    QCOMPARE(m_form1->size(), QSize(362, 204));
    QVERIFY(m_form1->windowFlags() & Qt::FramelessWindowHint);
    const QPoint place = m_form1->pos();

    ok->click();
    QVERIFY(!m_form1->isVisible());
    QVERIFY(m_main->isVisible()); // hiding the About window ends nothing

    about->click();
    QVERIFY(m_form1->isVisible());
    // The window is hidden and shown again, not placed anew, so it returns to where it was.
    QCOMPARE(m_form1->pos(), place);

    QTest::keyClick(m_form1, Qt::Key_Return); // its button is the default one
    QVERIFY(!m_form1->isVisible());
    QVERIFY(m_reports.isEmpty());
}

void TestMainForm::linksAndHelp()
{
    start();
    m_main->show();
    // The links lie in the About window, which has to be open to take the mouse clicks.
    widget<QPushButton>("Button1")->click();
    QTest::mouseClick(m_form1->findChild<QLabel *>("Label7"), Qt::LeftButton);
    QTest::mouseClick(m_form1->findChild<QLabel *>("Label2"), Qt::LeftButton);
    // The order is that of the clicks: Label7 leads to the home page, Label2 to the page on the
    // interface circuit.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(web::HomePage), QUrl(web::InterfaceCircuit)}));

    // The program's own page, in a window of the program's own, whatever the current folder.
    writeFile(m_program->filePath("help.htm"), "<html><body>guida</body></html>");
    widget<QPushButton>("BitBtn6")->click();
    // The help window is created as a child of the main window, which is why it can be found from
    // there.
    HelpBrowser *help = m_main->findChild<HelpBrowser *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->source(), QUrl::fromLocalFile(m_program->filePath("help.htm")));

    // A page in the current folder comes first.
    writeFile(m_work->filePath("help.htm"), "<html><body>guida della cartella</body></html>");
    widget<QPushButton>("BitBtn6")->click();
    // The second press uses the same window again and only changes its page. The page in the
    // program folder still exists, so the new source shows which folder is searched first.
    QCOMPARE(m_main->findChild<HelpBrowser *>(), help);
    QCOMPARE(help->source(), QUrl::fromLocalFile(m_work->filePath("help.htm")));

    QCOMPARE(m_opened.size(), 2); // the desktop's viewer is never asked for the page
    QVERIFY(m_reports.isEmpty());
}

MORADEL_TEST_MAIN(TestMainForm)
#include "TestMainForm.moc"
