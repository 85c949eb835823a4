// SPDX-License-Identifier: GPL-3.0-or-later
// The sequence memo, editor and runner in the real window, with Qt's own event loop, the real
// pause and the virtual port. The exact timing is the simulated loop's to prove; here timing is
// reported, not judged.
#include "port/tavrenio.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/MemoEdit.h"
#include "ui/mainform.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A file that can't be opened gives the text "<missing>" instead of empty bytes, so a comparison
// tells a file that was not written from one written empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// The file is closed, and its bytes flushed, when the function returns, so a load clicked
// afterwards reads them whole. Truncating matters because the folder is shared by the tests: each
// data row writes in.txt again, and a shorter text must not keep the tail of a longer one.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What happened, in order: port writes, pauses beginning and ending, ticks of Timer1.
struct Event
{
    enum Kind { Write, PauseBegins, PauseEnds, Tick } kind;
    Clock::time_point time;
    // Set for writes only; the other kinds leave it 0, so a search for a written 0 must check the
    // kind too.
    platform::DWORD value = 0;
    double lateMs = 0; // a tick's: from its due time until its handler ran
};

// The window's own pause, waiting on Qt's loop, recording where its pauses begin and end.
class RecordingPump final : public motion::MessagePump
{
public:
    // Holds a reference: the vector must outlive the pump. It is the one the port observer and the
    // tick handler append to, which gives all events a single order.
    explicit RecordingPump(std::vector<Event> &events)
        : m_events(events)
    {}
    void pause(int count, const std::function<bool()> &cut) override
    {
        // The real pause runs Qt's loop between the two records, so whatever is recorded while it
        // waits lands between them. Pauses nested in one another give begin, begin, end, end,
        // which a depth counter can follow.
        m_events.push_back({Event::PauseBegins, Clock::now()});
        m_pump.pause(count, cut);
        m_events.push_back({Event::PauseEnds, Clock::now()});
    }
    // Everything else goes to the window's pump as it is.
    void pauseBegins() override { m_pump.pauseBegins(); }
    void pauseEnds() override { m_pump.pauseEnds(); }
    void sleepUnit() override { m_pump.sleepUnit(); }
    void deliverPending() override { m_pump.deliverPending(); }
    void keepResponsive() override { m_pump.keepResponsive(); }

private:
    std::vector<Event> &m_events;
    QtMessagePump m_pump;
};

} // namespace

// One object runs all the tests, so its members live on from one test to the next. init() makes a
// fresh port and empties the records; each test then calls start() itself, because one of them
// passes its own pump. The temporary folder is not renewed, and its files stay until the object is
// destroyed.
class TestSequence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memoLineBreaks_data();
    void memoLineBreaks();
    void editModeColours();
    void fileDialogs();
    void loadAndSaveRoundTrip_data();
    void loadAndSaveRoundTrip();
    void textExceedsMemoCapacity();
    void memoHoldsItsCapacityHoweverTextComesIn();
    void pastedPastTheCapacitySavesAFileThatLoadsBack();
    void startLineRunStartedByATimerTick();

private:
    void start(motion::MessagePump *pauses = nullptr);
    template<typename W>
    W *widget(const char *name) const
    {
        // Looks through the window's whole tree by object name and type, and gives null when
        // either doesn't match. The callers use the result unchecked, so a renamed widget crashes
        // the test instead of failing a comparison.
        return m_main->findChild<W *>(QLatin1String(name));
    }
    // The open or save dialog chooses this file of the folder, or is cancelled when it is empty.
    static void choose(QtFileDialog &dialog, const QString &path)
    {
        // The path is captured by value because the runner is kept in the dialog and called later,
        // when a button is clicked.
        dialog.setRunner([path](QFileDialog &d) {
            if (path.isEmpty())
                return false;
            d.selectFile(path);
            return true;
        });
    }
    // Static because the observer takes a plain function and a context pointer; the context is the
    // test object itself.
    static void written(void *context, platform::WORD port, platform::DWORD width,
                        platform::DWORD value);

    QTemporaryDir m_folder;
    std::unique_ptr<support::VirtualPortHost> m_port;
    std::unique_ptr<TMain> m_main;
    std::vector<Event> m_events;
    QStringList m_reports;
};

void TestSequence::written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
{
    // Port and width are ignored: every observed write counts as an event, whichever port it goes
    // to.
    static_cast<TestSequence *>(context)->m_events.push_back({Event::Write, Clock::now(), value});
}

void TestSequence::init()
{
    // The port comes first: start() builds the window on its host. The observer holds a pointer to
    // this object, which outlives the port because cleanup() destroys the port after each test.
    m_port = std::make_unique<support::VirtualPortHost>(
        m_folder.path().toStdString(), backends::PortObserver{&TestSequence::written, this});
    QVERIFY(tavrenio::DriverOpened());
    // Emptied after the port is made, so a write observed while it was being set up is not counted
    // as the test's.
    m_events.clear();
    m_reports.clear();
}

void TestSequence::start(motion::MessagePump *pauses)
{
    m_main = std::make_unique<TMain>(m_port->host(), TMain::DriverNotes{}, nullptr, pauses);
    // Reports are collected as text, so a test can compare them, and an empty list means nothing
    // was reported.
    m_main->report().setPresenter([this](const QString &text) { m_reports << text; });
    // Each value has one bit of its own and none is 0. The timer test relies on that: it takes the
    // first 0 written to the port for the STOP line's.
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
}

void TestSequence::cleanup()
{
    // The window goes before the port whose host it was built on, the reverse of the order of
    // creation. This also runs after a failed test, and a window that was never made is simply a
    // null pointer here.
    m_main.reset();
    m_port.reset();
}

void TestSequence::memoLineBreaks_data()
{
    // The start of the string names the route and, for paste, drop and input method, the rest is
    // the separator itself: "paste" is followed by it from index 5, "drop" from 4, "im" from 2.
    QTest::addColumn<QString>("way");
    QTest::newRow("Shift+Enter") << "shift+return";
    QTest::newRow("Shift+keypad Enter") << "shift+enter";
    QTest::newRow("Enter") << "return";
    for (const auto &[name, separator] :
         {std::pair{"paste with U+2028", QString(QChar::LineSeparator)},
          std::pair{"paste with U+2029", QString(QChar::ParagraphSeparator)},
          std::pair{"paste with a lone CR", QStringLiteral("\r")},
          std::pair{"paste with LF", QStringLiteral("\n")},
          std::pair{"paste with CR LF", QStringLiteral("\r\n")}})
        QTest::newRow(name) << "paste" + separator;
    QTest::newRow("drop with U+2028") << "drop" + QString(QChar::LineSeparator);
    QTest::newRow("input method with U+2028") << "im" + QString(QChar::LineSeparator);
}

// Every way of typing or pasting a line break gives a line of its own, as the file keeps it.
void TestSequence::memoLineBreaks()
{
    QFETCH(QString, way);
    start();
    m_main->show();
    // The focus set below takes effect only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    widget<QCheckBox>("CheckBox4")->click(); // edit mode
    auto *memo = widget<QPlainTextEdit>("Memo1");
    memo->setFocus();
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);

    QTest::keyClicks(memo, "START 3000 20");
    if (way.startsWith("shift+") || way == "return") {
        // "shift+enter" ends with "enter" and becomes the keypad's key, which Qt reports with the
        // keypad modifier. "shift+return" and "return" both give the main key, the first with
        // Shift added.
        const Qt::Key key = way.endsWith("enter") ? Qt::Key_Enter : Qt::Key_Return;
        Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        if (way.startsWith("shift+"))
            modifiers |= Qt::ShiftModifier;
        QTest::keyClick(memo, key, modifiers);
        QTest::keyClicks(memo, "STOP 500");
    } else if (way.startsWith("paste")) {
        QGuiApplication::clipboard()->setText(way.mid(5) + "STOP 500");
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    } else if (way.startsWith("drop")) {
        QMimeData data;
        data.setText(way.mid(4) + "STOP 500");
        // The text cursor stands after the typed "START 3000 20", so dropping at its rectangle
        // puts the break and "STOP 500" at the end, as the other routes do.
        const QPoint end = memo->cursorRect().center();
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Drag and drop events of a scroll area go to its viewport, not to the widget, and the
        // enter event comes before the drop as in a real drag.
        QCoreApplication::sendEvent(memo->viewport(), &enter);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &drop);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(way.mid(2) + "STOP 500");
        QCoreApplication::sendEvent(memo, &commit);
    }

    QCOMPARE(m_main->Memo1.text(), std::string("START 3000 20\r\nSTOP 500"));
    QCOMPARE(m_main->Memo1.lineCount(), 2);
    QCOMPARE(m_main->Memo1.line(1), std::string("STOP 500"));
    // The raw text is needed here: toPlainText() turns U+2028 into a newline, so a soft break
    // inside one block would look like a proper line.
    QVERIFY(!memo->document()->toRawText().contains(QChar::LineSeparator));
}

void TestSequence::editModeColours()
{
    start();
    auto *memo = widget<QPlainTextEdit>("Memo1");
    // Read before the first click and expected again after the second, so leaving edit mode must
    // restore the colour, not merely set another.
    const QColor window = memo->palette().color(QPalette::Base);
    QCOMPARE(window, QApplication::palette().color(QPalette::Base));
    QVERIFY(memo->isReadOnly());

    widget<QCheckBox>("CheckBox4")->click();
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(216, 228, 248));
    QVERIFY(widget<QPushButton>("BitBtn4")->isEnabled());
    QVERIFY(!widget<QCheckBox>("CheckBox3")->isEnabled());

    widget<QCheckBox>("CheckBox4")->click();
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->palette().color(QPalette::Base), window);
    QVERIFY(widget<QPushButton>("BitBtn7")->isEnabled());
    QVERIFY(widget<QPushButton>("BitBtn8")->isEnabled());
}

void TestSequence::fileDialogs()
{
    start();
    QVERIFY(QDir(m_folder.path()).mkdir("other"));
    // The name has no extension and the file doesn't exist: the dialog must accept it and hand it
    // back without adding ".txt".
    const QString chosen = m_folder.filePath("other/seq");
    struct Seen
    {
        QStringList filters;
        QString title;
        bool confirmsOverwrite = true;
        QString suffix;
        QFileDialog::FileMode mode = QFileDialog::ExistingFiles;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
        QString folder;
        QStringList selected;
    };
    // Each starts in the current folder: the test's, then the one the open dialog's choice made
    // current.
    for (QtFileDialog *dialog : {&m_main->OpenDialog1, &m_main->SaveDialog1}) {
        const bool open = dialog == &m_main->OpenDialog1;
        // Read anew on each pass, because a choice changes the current folder: the save dialog is
        // expected to start in "other", where the open dialog's choice led.
        const QString current = QDir::currentPath();
        std::vector<Seen> seen;
        bool chooseNow = true;
        // The runner refers to this pass's locals, so clearing chooseNow below turns the same
        // runner into a cancel. No execute() of this dialog comes after the pass ends.
        dialog->setRunner([&](QFileDialog &d) {
            // Recorded before selectFile(), so the entry shows how the dialog was prepared and not
            // the choice made here.
            seen.push_back({d.nameFilters(), d.windowTitle(),
                            !d.testOption(QFileDialog::DontConfirmOverwrite), d.defaultSuffix(),
                            d.fileMode(), d.acceptMode(), d.directory().absolutePath(),
                            d.selectedFiles()});
            if (chooseNow)
                d.selectFile(chosen);
            return chooseNow;
        });
        QCOMPARE(dialog->execute(), std::optional(chosen.toStdString()));
        // The chosen file's folder is the current folder now.
        QCOMPARE(QDir::currentPath(), m_folder.filePath("other"));
        chooseNow = false;
        // Cancelling gives no result but leaves fileName() at the earlier choice.
        QCOMPARE(dialog->execute(), std::nullopt);
        QCOMPARE(dialog->fileName(), chosen);

        QCOMPARE(seen.size(), std::size_t(2));
        // An untouched dialog of the same accept mode supplies the expected title, so the
        // comparison holds in any platform language.
        QFileDialog plain;
        plain.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QCOMPARE(seen[0].filters, QStringList{"File di testo (*.txt)"});
        QCOMPARE(seen[0].title, plain.windowTitle()); // the platform's own
        QVERIFY(!seen[0].confirmsOverwrite);
        QCOMPARE(seen[0].suffix, QString());
        QCOMPARE(seen[0].mode, QFileDialog::AnyFile);
        QCOMPARE(seen[0].accept, open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QCOMPARE(seen[0].folder, current); // no initial folder of its own
        // The next time, it starts with the name last chosen.
        QCOMPARE(seen[1].selected, QStringList{chosen});
    }
}

void TestSequence::loadAndSaveRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("saved");
    // Four lines, one of them empty. The accented letter is one character in the memo and the
    // single byte E8 in the file, not its two UTF-8 bytes. A break that ends the file adds no
    // fifth line.
    const QStringList lines = {"STOP 1000", "START 3000 20", "",
                               QString::fromUtf8("INVERTI \xC3\xA8")};
    const QByteArray crlf = "STOP 1000\r\nSTART 3000 20\r\n\r\nINVERTI \xE8\r\n";
    QTest::newRow("CR") << QByteArray("STOP 1000\rSTART 3000 20\r\rINVERTI \xE8\r") << lines
                        << crlf;
    QTest::newRow("LF") << QByteArray("STOP 1000\nSTART 3000 20\n\nINVERTI \xE8\n") << lines
                        << crlf;
    QTest::newRow("CR LF") << crlf << lines << crlf;
    // The LF and CR after "20" are two breaks in that order, not one pair: the LF ends the START
    // line and the CR ends the empty one. The last line has no break and must be saved without
    // one.
    QTest::newRow("mixed, last line open")
        << QByteArray("STOP 1000\r\nSTART 3000 20\n\rINVERTI \xE8") << lines
        << QByteArray("STOP 1000\r\nSTART 3000 20\r\n\r\nINVERTI \xE8");
}

void TestSequence::loadAndSaveRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, saved);
    start();
    m_main->show();
    writeFile(m_folder.filePath("in.txt"), file);
    choose(m_main->OpenDialog1, m_folder.filePath("in.txt"));
    choose(m_main->SaveDialog1, m_folder.filePath("out.txt"));

    widget<QPushButton>("BitBtn5")->click();
    // Checked before the lines, so a failed load shows its report as the reason.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QCOMPARE(m_main->Memo1.lineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(QString::fromStdString(m_main->Memo1.line(i)), lines[i]);
    widget<QPushButton>("BitBtn9")->click();
    QCOMPARE(fileBytes(m_folder.filePath("out.txt")), saved);
}

void TestSequence::textExceedsMemoCapacity()
{
    start();
    m_main->Memo1.setText("STOP 5\r\n");
    // One byte over the limit, in a single line with no breaks, so the size can't depend on how
    // breaks are counted.
    writeFile(m_folder.filePath("big.txt"), QByteArray(qsizetype(motion::MemoCapacity) + 1, 'x'));
    choose(m_main->OpenDialog1, m_folder.filePath("big.txt"));
    widget<QPushButton>("BitBtn5")->click();
    QCOMPARE(m_reports, QStringList{"Text exceeds memo capacity."});
    // A refused load leaves the earlier text whole: nothing of the file is taken, not even the
    // part that would fit.
    QCOMPARE(m_main->Memo1.text(), std::string("STOP 5\r\n"));
    QVERIFY(!widget<QPushButton>("BitBtn7")->isEnabled());
}

// Typing, paste, drop and input method insert what fits, a line break counted as CR LF.
void TestSequence::memoHoldsItsCapacityHoweverTextComesIn()
{
    start();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    widget<QCheckBox>("CheckBox4")->click(); // edit mode
    auto *memo = static_cast<MemoEdit *>(widget<QPlainTextEdit>("Memo1"));
    memo->setFocus();
    memo->setCapacity(20);
    const auto reset = [&](const QString &text) {
        // setPlainText() leaves the cursor at the start; without the move, text would go in before
        // the first line.
        memo->setPlainText(text);
        memo->moveCursor(QTextCursor::End);
    };

    // Eight characters, two for the break and six more make 16.
    reset("STOP 500\nSTOP 5");         // 16 of 20
    QTest::keyClicks(memo, "0123456"); // 4 fit
    QCOMPARE(memo->toPlainText(), QString("STOP 500\nSTOP 50123"));
    QTest::keyClick(memo, Qt::Key_Backspace); // 19: a line break needs two
    QTest::keyClick(memo, Qt::Key_Return);
    // One place is left, so neither kind of break may go in, nor half of one: the text stays at
    // 19.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(memo->toPlainText(), QString("STOP 500\nSTOP 5012"));
    memo->selectAll(); // typing over a selection replaces it
    QTest::keyClicks(memo, "INVERTI");
    QCOMPARE(memo->toPlainText(), QString("INVERTI"));

    reset("STOP 500\nSTOP 5");
    // The "00" brings 16 to 18 and the break to 20, so INVERTI is cut off entirely. The insertion
    // stops at the first thing that doesn't fit, and what went in before it stays.
    QGuiApplication::clipboard()->setText("00\r\nINVERTI");
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QString("STOP 500\nSTOP 500\n"));
    QCOMPARE(memo->size(), std::size_t(20));

    reset("STOP 500\nSTOP 5");
    QMimeData data;
    // U+2028 counts as two like any other break, so the result is the same as for the paste.
    data.setText("00\u2028INVERTI");
    const QPoint end = memo->cursorRect().center();
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &enter);
    QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &drop);
    QCOMPARE(memo->toPlainText(), QString("STOP 500\nSTOP 500\n"));

    reset("STOP 500\nSTOP 5");
    QInputMethodEvent commit;
    commit.setCommitString("00\u2028INVERTI");
    QCoreApplication::sendEvent(memo, &commit);
    QCOMPARE(memo->toPlainText(), QString("STOP 500\nSTOP 500\n"));
}

// Ten thousand START lines pasted: the memo takes what it holds, and " Salva" writes a file
// that " Load" takes back whole.
void TestSequence::pastedPastTheCapacitySavesAFileThatLoadsBack()
{
    start();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    widget<QCheckBox>("CheckBox4")->click();
    auto *memo = static_cast<MemoEdit *>(widget<QPlainTextEdit>("Memo1"));
    memo->setFocus();
    memo->clear();
    QString lines;
    // Counted with CR LF, a line takes 15 and the whole text 150,000. The test needs that to
    // exceed MemoCapacity, and the last free place must not fall on a break, which would leave it
    // unfilled.
    for (int i = 0; i < 10000; ++i)
        lines += "START 3000 20\n";
    QGuiApplication::clipboard()->setText(lines);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->size(), motion::MemoCapacity);
    QCOMPARE(m_main->Memo1.text().size(), motion::MemoCapacity);

    choose(m_main->SaveDialog1, m_folder.filePath("full.txt"));
    widget<QPushButton>("BitBtn9")->click();
    // Emptied first, so the full size found after loading can only have come from the file.
    m_main->Memo1.setText("");
    choose(m_main->OpenDialog1, m_folder.filePath("full.txt"));
    widget<QPushButton>("BitBtn5")->click();
    QCOMPARE(m_reports, QStringList{});
    QCOMPARE(memo->size(), motion::MemoCapacity);
}

// The START line's run is started by a tick of the real timer; the INVERTI lines after it are
// ticks inside that run's pauses, each delivered after its due time and never between a port
// write and the pause after it.
void TestSequence::startLineRunStartedByATimerTick()
{
    RecordingPump pump(m_events);
    start(&pump);
    m_main->show();
    // The first STOP gives the timer an interval to run, so that START is executed by a tick and
    // not by the click. It must write no 0 itself, or the scan below would end before the run.
    QString text = "STOP 20\r\nSTART 150 2\r\n";
    for (int i = 0; i < 30; ++i)
        text += "INVERTI\r\n";
    text += "STOP 20\r\n";
    m_main->Memo1.setText(text.toStdString());
    // Connected after setText(), so filling the memo is not taken for a tick. From here on each
    // change of the document counts as one, so nothing else may edit the memo during the run.
    connect(m_main->Memo1.widget()->document(), &QTextDocument::contentsChanged, this, [this] {
        // A tick removes the line that has run its interval: the tick is being handled now.
        const auto now = Clock::now();
        // By now dueAt() stands at the next tick, so one interval is taken off to get this one's
        // due time. With an interval of 20 ms, a next tick due at 140 and the clock at 121.5, this
        // tick was due at 120 and is 1.5 ms late.
        const auto due =
            m_main->Timer1.dueAt() - std::chrono::milliseconds(m_main->Timer1.interval());
        m_events.push_back(
            {Event::Tick, now, 0, std::chrono::duration<double, std::milli>(now - due).count()});
    });
    // Setting the text from code doesn't enable the button, and click() does nothing on a disabled
    // one.
    m_main->BitBtn7.setEnabled(true);

    widget<QPushButton>("BitBtn7")->click();
    // Waiting here runs the event loop, which delivers the ticks. Both conditions are needed: the
    // last line removed and the timer stopped.
    QTRY_VERIFY_WITH_TIMEOUT(m_main->Memo1.lineCount() == 0 && !m_main->Timer1.enabled(), 10'000);

    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // Ticks up to the first 0: the STOP line's.
    const auto zero = std::find_if(m_events.begin(), m_events.end(), [](const Event &e) {
        return e.kind == Event::Write && e.value == 0;
    });
    QVERIFY(zero != m_events.end());
    std::vector<double> late;
    int phases = 0;
    int depth = 0;
    // Starts as a value that is neither a write nor a beginning. A pause's end never changes it:
    // the sequence write, pause begins, tick passes, while write, tick fails even inside an outer
    // pause.
    Event::Kind lastOfWriteOrPause = Event::PauseEnds;
    for (auto e = m_events.begin(); e != zero; ++e) {
        switch (e->kind) {
        case Event::Write:
            ++phases;
            lastOfWriteOrPause = Event::Write;
            break;
        case Event::PauseBegins:
            ++depth;
            lastOfWriteOrPause = Event::PauseBegins;
            break;
        case Event::PauseEnds:
            --depth;
            break;
        case Event::Tick:
            QVERIFY(e->lateMs >= 0); // never early
            // Ticks before the first write belong to the lead-in and are checked only for not
            // being early.
            if (phases > 0) {
                // Inside the run: in a pause, after the one that followed the last write.
                QVERIFY(depth > 0);
                QCOMPARE(lastOfWriteOrPause, Event::PauseBegins);
                late.push_back(e->lateMs);
            }
            break;
        }
    }
    // The run began with the tick that executed the START line, and INVERTI ticks came inside it.
    QVERIFY(phases > 10);
    // A floor below the 30 INVERTI lines. It also guarantees that the list is not empty for the
    // median and maximum below.
    QVERIFY2(late.size() >= 20, qPrintable(QString::number(late.size())));
    std::sort(late.begin(), late.end());
    // The element at half the size is the median; for an even count it is the upper of the two
    // middle ones, such as index 15 of 30. The figures are printed only, and no limit is set on
    // them.
    qInfo("ticks inside the run: %zu, late by median %.2f ms, max %.2f ms", late.size(),
          late[late.size() / 2], late.back());
    QVERIFY(!m_main->CheckBox1.checked());
    // Looked at only after the memo has emptied and the timer has stopped, when no run may still
    // be counted as under way.
    QCOMPARE(m_main->motorPanel().continuous().depth(), 0);
}

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the meta-object code would not be linked.
MORADEL_TEST_MAIN(TestSequence)
#include "TestSequence.moc"
