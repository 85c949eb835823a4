// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the panel's controls: the error report, the timer rules, the fields, the memo's
// lines, the pause grid and the picture.
#include "motion/MemoFile.h"
#include "tests/ui/QtTestMain.h"
#include "ui/ErrorReport.h"
#include "ui/JpegPicture.h"
#include "ui/MemoEdit.h"
#include "ui/QtControls.h"
#include "ui/QtTimer.h"
#include "ui/mainform.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <vector>

class TestQtControls : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportCatchesAndCountsDepth();
    void reportShownOutsideTheCatch();

    void timerCountdownRules();
    void timerTicksInsideItsOwnHandler();
    void timerTicksCoalesce();
    void timerNextTickFollowsTheLastDueTime();

    void fieldTypingRules();
    void fieldPasteInsertsWhatFits_data();
    void fieldPasteInsertsWhatFits();
    void checkBoxRunsHandlerOnChangeOnly();
    void sliderRepeatStopsAtAFailure();

    void memoLines_data();
    void memoLines();
    void memoWrappedLines();
    void memoHoldsWhatItsFileHolds_data();
    void memoHoldsWhatItsFileHolds();

    void picture();
    void keepOnScreen_data();
    void keepOnScreen();
};

void TestQtControls::reportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Text exceeds memo capacity"
                            << "Text exceeds memo capacity.";
    QTest::newRow("quote") << "'$' is not a valid integer value"
                           << "'$' is not a valid integer value.";
    QTest::newRow("digit") << "Errore 5"
                           << "Errore 5.";
    QTest::newRow("full stop") << "Fine."
                               << "Fine.";
    QTest::newRow("exclamation") << "Fine!"
                                 << "Fine!";
    QTest::newRow("bracket") << "(nessuno)"
                             << "(nessuno)";
    QTest::newRow("slash sorts after") << "/tmp/"
                                       << "/tmp/.";
    QTest::newRow("accented letter") << "Qualcosa è sbagliato è"
                                     << "Qualcosa è sbagliato è.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestQtControls::reportText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorReport::reportText(message.toStdString()), shown);
}

void TestQtControls::reportCatchesAndCountsDepth()
{
    ErrorReport report;
    QStringList shown;
    report.setPresenter([&](const QString &text) { shown << text; });
    QSignalSpy idle(&report, &ErrorReport::idle);
    int innerDepth = 0;
    bool after = false;

    report.run([&] {
        report.run([&] {
            innerDepth = report.depth();
            throw std::runtime_error("Unable to write to /x/moradel.INI");
        });
        QCOMPARE(idle.count(), 0);
        after = true; // the outer handler goes on
        throw 42;
    });

    QCOMPARE(innerDepth, 2);
    QVERIFY(after);
    QCOMPARE(report.depth(), 0);
    QCOMPARE(idle.count(), 1);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], QStringLiteral("Unable to write to /x/moradel.INI."));
}

void TestQtControls::reportShownOutsideTheCatch()
{
    // A handler that runs inside the box's own message loop must not run inside a catch block.
    ErrorReport report;
    bool handling = true;
    report.setPresenter([&](const QString &) { handling = std::current_exception() != nullptr; });
    report.run([] { throw std::runtime_error("Unable to write to /x/moradel.INI"); });
    QVERIFY(!handling);
    handling = true;
    report.run([] { throw 42; });
    QVERIFY(!handling);
}

void TestQtControls::timerCountdownRules()
{
    ErrorReport report;
    QtTimer timer(report, 1000);
    QVERIFY(!timer.enabled());
    QVERIFY(!timer.counting());

    timer.setInterval(500); // disabled: only the value changes
    QCOMPARE(timer.interval(), 500u);
    QCOMPARE(timer.countdownsStarted(), 0);

    timer.setEnabled(true);
    QVERIFY(timer.counting());
    QCOMPARE(timer.countdownsStarted(), 1);
    timer.setEnabled(true); // already enabled: the countdown goes on
    QCOMPARE(timer.countdownsStarted(), 1);
    timer.setInterval(500); // the same value: nothing
    QCOMPARE(timer.countdownsStarted(), 1);
    timer.setInterval(700); // a new value starts the countdown anew
    QCOMPARE(timer.countdownsStarted(), 2);

    timer.setInterval(0); // enabled, but never fires
    QVERIFY(timer.enabled());
    QVERIFY(!timer.counting());
    timer.setInterval(300);
    QVERIFY(timer.counting());

    timer.setEnabled(false);
    QVERIFY(!timer.counting());
    QCOMPARE(timer.interval(), 300u);
}

void TestQtControls::timerTicksInsideItsOwnHandler()
{
    ErrorReport report;
    QtTimer timer(report, 1);
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    timer.timeout.setHandler([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        // The first tick pauses, as a sequence line that starts a run does.
        for (int i = 0; i < 5000 && ticks == 1; ++i) {
            QThread::usleep(1000);
            QCoreApplication::processEvents();
        }
        --depth;
    });
    timer.setEnabled(true);
    QTRY_VERIFY(ticks >= 2);
    timer.setEnabled(false);
    QCOMPARE(deepest, 2);
}

void TestQtControls::timerTicksCoalesce()
{
    ErrorReport report;
    QtTimer timer(report, 2);
    int ticks = 0;
    timer.timeout.setHandler([&] {
        if (++ticks == 1)
            QThread::usleep(30'000); // busy, without delivering messages
    });
    timer.setEnabled(true);
    QDeadlineTimer patience(5000);
    while (ticks == 0 && !patience.hasExpired()) {
        QThread::usleep(500);
        QCoreApplication::processEvents();
    }
    QCOMPARE(ticks, 1);
    // Many intervals passed while the handler ran; they come as one tick.
    QCoreApplication::processEvents();
    QCOMPARE(ticks, 2);
    timer.setEnabled(false);
}

void TestQtControls::timerNextTickFollowsTheLastDueTime()
{
    using namespace std::chrono;
    ErrorReport report;
    QtTimer timer(report, 50);
    std::vector<steady_clock::time_point> due;
    std::vector<steady_clock::time_point> handled;
    timer.timeout.setHandler([&] {
        handled.push_back(steady_clock::now());
        due.push_back(timer.dueAt());
        if (handled.size() == 1)
            QThread::usleep(120'000); // busy past the next due time, and past the one after
    });
    timer.setEnabled(true);
    const auto first = timer.dueAt();
    QTRY_VERIFY_WITH_TIMEOUT(handled.size() >= 2, 5000);
    timer.setEnabled(false);
    QVERIFY(handled[0] >= first); // never early
    // A tick on time keeps the phase: the next is due an interval after this one was.
    QCOMPARE(due[0], first + milliseconds(50));
    // One more than an interval late: the next is due an interval after it was handled.
    QVERIFY(due[1] - handled[1] <= milliseconds(50));
    QVERIFY(due[1] - handled[1] > milliseconds(40));
}

void TestQtControls::fieldTypingRules()
{
    QLineEdit edit;
    QtTextField field(&edit, true);
    field.setMaxLength(4);

    QTest::keyClicks(&edit, "3bc");
    QCOMPARE(field.text(), std::string("3BC"));
    QTest::keyClicks(&edit, "de");
    QCOMPARE(field.text(), std::string("3BCD")); // the limit stops typing

    field.setText("12345"); // the program's text is shown whole
    QCOMPARE(field.text(), std::string("12345"));
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, Qt::Key_Backspace); // and the user can shorten it
    QCOMPARE(field.text(), std::string("1234"));

    field.setText("ab"); // a lower-case text from the program stays as it is
    QCOMPARE(field.text(), std::string("ab"));
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "c");
    QCOMPARE(field.text(), std::string("abC"));
}

void TestQtControls::fieldPasteInsertsWhatFits_data()
{
    QTest::addColumn<QString>("before"); // set by the program
    QTest::addColumn<int>("start");      // of the selection the paste replaces
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    QTest::newRow("longer than the limit") << "" << 0 << 0 << "ABCDEFGH"
                                           << "ABCD" << 4;
    QTest::newRow("into the middle") << "37" << 1 << 0 << "abcd"
                                     << "3AB7" << 3;
    QTest::newRow("full") << "3BCD" << 2 << 0 << "X"
                          << "3BCD" << 2;
    QTest::newRow("over a selection") << "3BCD" << 1 << 2 << "xyz"
                                      << "3XYD" << 3;
    QTest::newRow("a text over the limit, all selected") << "12345" << 0 << 5 << "abcdefg"
                                                         << "ABCD" << 4;
    QTest::newRow("a text over the limit, part selected") << "12345" << 1 << 2 << "xyz"
                                                          << "1X45" << 2;
    QTest::newRow("fits") << "" << 0 << 0 << "3bc"
                          << "3BC" << 3;
    // The new letter is the one made upper case, not the old one beside it.
    QTest::newRow("before the same letter") << "ab" << 0 << 0 << "a"
                                            << "Aab" << 1;
}

void TestQtControls::fieldPasteInsertsWhatFits()
{
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QLineEdit edit;
    QtTextField field(&edit, true);
    field.setMaxLength(4);
    field.setText(before.toStdString());
    edit.setSelection(start, length);
    QGuiApplication::clipboard()->setText(pasted);
    edit.paste();
    QCOMPARE(edit.text(), after);
    QCOMPARE(edit.cursorPosition(), cursor);
}

void TestQtControls::checkBoxRunsHandlerOnChangeOnly()
{
    ErrorReport report;
    QStringList shown;
    report.setPresenter([&](const QString &text) { shown << text; });
    QCheckBox widget;
    QtCheckBox box(&widget, report);
    int runs = 0;
    box.clicked.setHandler([&] {
        ++runs;
        throw std::runtime_error("'' is not a valid integer value");
    });

    // From the program: the handler runs as a plain call and its error reaches the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, box.setChecked(true));
    QCOMPARE(runs, 1);
    QVERIFY(widget.isChecked());
    box.setChecked(true);
    QCOMPARE(runs, 1);

    // From the user: through the error report, after the box has changed.
    widget.click();
    QCOMPARE(runs, 2);
    QVERIFY(!widget.isChecked());
    QCOMPARE(shown, QStringList{"'' is not a valid integer value."});
}

// A press on the track beside the handle repeats page steps until the release; a failing
// handler's report (a modal box that takes the release) must not let it go on: one press, one
// report.
void TestQtControls::sliderRepeatStopsAtAFailure()
{
    ErrorReport report;
    QStringList shown;
    report.setPresenter([&](const QString &text) { shown << text; });
    QSlider widget(Qt::Horizontal);
    widget.setRange(0, 50);
    widget.setPageStep(2);
    widget.resize(185, 33);
    QtSlider slider(&widget, report);
    slider.changed.setHandler([] { throw std::runtime_error("'x' is not a valid integer value"); });
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(170, 16)); // the release never comes
    QTest::qWait(1500); // three times the delay before the repeat starts
    QCOMPARE(shown, QStringList{"'x' is not a valid integer value."});
    QCOMPARE(widget.value(), 2);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(170, 16));
}

void TestQtControls::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("afterDelete"); // the text once line 0 is gone
    QTest::newRow("as the window starts") << "\r\n" << QStringList{""} << "";
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("last line ended")
        << "STOP 1000\r\nSTART 3000 20\r\n"
        << QStringList{"STOP 1000", "START 3000 20"} << "START 3000 20\r\n";
    QTest::newRow("last line open")
        << "INVERTI\r\n\r\nSTOP 5" << QStringList{"INVERTI", "", "STOP 5"} << "\r\nSTOP 5";
    QTest::newRow("lone breaks") << "a\nb\rc" << QStringList{"a", "b", "c"} << "b\r\nc";
    QTest::newRow("single line") << "STOP 500" << QStringList{"STOP 500"} << "";
}

void TestQtControls::memoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, afterDelete);
    QPlainTextEdit edit;
    QtMemo memo(&edit);
    memo.setText(text.toStdString());

    QCOMPARE(memo.lineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(QString::fromStdString(memo.line(i)), lines[i]);
    QCOMPARE(memo.line(int(lines.size())), std::string());
    memo.deleteLine(0);
    QCOMPARE(QString::fromStdString(memo.text()), afterDelete);
}

namespace {

// The lines as Qt shows them, every block laid out now.
QStringList shownLines(QPlainTextEdit &edit)
{
    QStringList lines;
    QTextDocument *document = edit.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            const int end = i + 1 < layout->lineCount() ? layout->lineAt(i + 1).textStart()
                                                        : block.length() - 1;
            lines << block.text().mid(start, end - start);
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the empty line after a final line break
    return lines;
}

QStringList memoLinesOf(const QtMemo &memo)
{
    QStringList lines;
    for (int i = 0; i < memo.lineCount(); ++i)
        lines << QString::fromStdString(memo.line(i));
    return lines;
}

// The memo's lines first: taking those Qt shows lays every block out.
bool memoShowsItsLines(const QtMemo &memo, QPlainTextEdit &edit)
{
    const QStringList fromMemo = memoLinesOf(memo);
    const QStringList shown = shownLines(edit);
    if (fromMemo == shown)
        return true;
    qWarning() << "memo" << fromMemo << "shown" << shown;
    return false;
}

} // namespace

void TestQtControls::memoWrappedLines()
{
    QPlainTextEdit edit;
    edit.resize(120, 80);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QtMemo memo(&edit);
    const std::string longLine = "START 3000 20 e poi un commento molto lungo che va a capo";
    memo.setText(longLine + "\r\nSTOP 500\r\n");

    // The memo's lines are those it shows: the long line counts as several.
    const int count = memo.lineCount();
    QVERIFY(count > 2);
    QCOMPARE(memo.line(count - 1), std::string("STOP 500"));
    std::string joined;
    for (int i = 0; i < count - 1; ++i)
        joined += memo.line(i);
    QCOMPARE(joined, longLine);
    QCOMPARE(memo.text(), longLine + "\r\nSTOP 500\r\n");
    QVERIFY(memoShowsItsLines(memo, edit));

    // Deleting a wrapped line removes only what it shows.
    const std::string first = memo.line(0);
    memo.deleteLine(0);
    QCOMPARE(memo.text(), longLine.substr(first.size()) + "\r\nSTOP 500\r\n");

    // A new width or font wraps every line anew, edited or not.
    edit.resize(70, 80);
    QCoreApplication::processEvents();
    QVERIFY(memo.lineCount() > count - 1);
    QVERIFY(memoShowsItsLines(memo, edit));
    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText(QString::fromStdString(longLine));
    QFont bigger = edit.font();
    bigger.setPointSize(bigger.pointSize() * 2);
    edit.setFont(bigger);
    QVERIFY(memoShowsItsLines(memo, edit));
    memo.deleteLine(memo.lineCount() - 1);
    QVERIFY(memoShowsItsLines(memo, edit));
}

namespace {

// A key press with the text given, as an input device may send it.
void press(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Text pasted, dropped, typed and committed at and near the memo's limit: the memo counts what
// its file will hold, whatever Qt makes of a character, and the file it saves loads back.
void TestQtControls::memoHoldsWhatItsFileHolds_data()
{
    QTest::addColumn<QString>("before"); // the memo's text first
    QTest::addColumn<QString>("select"); // "all" by the program, "Ctrl+A" by the keyboard
    // "paste" (Ctrl+V), "drop", "markdown" (a paste of that alone), "type" (a key per
    // character), "key" (one key with the whole text), "commit" (an input method's)
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");   // the start of what the memo holds then
    QTest::addColumn<qsizetype>("bytes"); // the size of its file

    const auto capacity = qsizetype(motion::MemoCapacity);
    const QString full(capacity, 'x');
    const QString nearlyFull(capacity - 1, 'x');
    const QString twoShort(capacity - 2, 'x');
    const QString emoji = QStringLiteral("\U0001F600");
    const QString none;
    // Three bytes a unit: a third of the memo's units and an x fill it to its last byte.
    const qsizetype units = capacity / 3;
    for (const auto &[name, lineBreak] : {std::pair{"U+FDD0", QString(QChar(0xFDD0))},
                                          {"U+FDD1", QString(QChar(0xFDD1))},
                                          {"U+2028", QString(QChar::LineSeparator)},
                                          {"U+2029", QString(QChar::ParagraphSeparator)},
                                          {"CR", QStringLiteral("\r")},
                                          {"LF", QStringLiteral("\n")},
                                          {"CR LF", QStringLiteral("\r\n")}}) {
        const QString unit = "x" + lineBreak;
        QTest::addRow("paste of 30000 x and %s", name)
            << none << none << "paste" << unit.repeated(30000)
            << QStringLiteral("x\n").repeated(units) + "x" << capacity;
        QTest::addRow("drop of 30000 x and %s", name)
            << none << none << "drop" << unit.repeated(30000)
            << QStringLiteral("x\n").repeated(units) + "x" << capacity;
        QTest::addRow("paste of %s one byte short", name)
            << nearlyFull << none << "paste" << lineBreak << nearlyFull << capacity - 1;
        QTest::addRow("commit of x and %s two bytes short", name)
            << twoShort << none << "commit" << unit << nearlyFull << capacity - 1;
        QTest::addRow("key of x and %s two bytes short", name)
            << twoShort << none << "key" << unit << twoShort << capacity - 2;
        QTest::addRow("key of x and %s three bytes short", name)
            << QString(capacity - 3, 'x') << none << "key" << unit << twoShort + "\n"
            << capacity;
    }

    QTest::newRow("lone low surrogates held, then a paste")
        << QString(40000, QChar(0xDC00)) << none << "paste" << QString(40000, 'y')
        << QString(40000, QChar(0xDC00)) + QString(capacity - 40000, 'y') << capacity;
    const QString loneHigh = QString(QChar(0xD800)) + "x";
    QTest::newRow("lone high surrogates pasted")
        << none << none << "paste" << loneHigh.repeated(40000) << loneHigh.repeated(capacity / 2)
        << capacity;
    QTest::newRow("pairs pasted") << none << none << "paste" << emoji.repeated(70000)
                                  << emoji.repeated(capacity) << capacity;
    QTest::newRow("a pair pasted one byte short")
        << nearlyFull << none << "paste" << emoji + emoji << nearlyFull + emoji << capacity;
    QTest::newRow("x and a pair pasted one byte short") << nearlyFull << none << "paste"
                                                        << "x" + emoji << full << capacity;
    QTest::newRow("a pair pasted at the limit")
        << full << none << "paste" << emoji << full << capacity;
    QTest::newRow("pairs typed one byte short")
        << nearlyFull << none << "type" << emoji + emoji << nearlyFull + emoji << capacity;
    QTest::newRow("NUL") << none << none << "paste" << QString(70000, QChar(0))
                         << QString(capacity, QChar(0)) << capacity;
    QTest::newRow("unencodable") << none << none << "paste" << QString(70000, QChar(0x6F22))
                                 << QString(capacity, QChar(0x6F22)) << capacity;
    QTest::newRow("Markdown alone")
        << none << none << "markdown" << full + "x" << none << qsizetype(0);
    QTest::newRow("typing one byte short") << nearlyFull << none << "type"
                                           << "ab" << nearlyFull + "a" << capacity;
    QTest::newRow("Enter one byte short") << nearlyFull << none << "key"
                                          << "\r" << nearlyFull << capacity - 1;

    // With the memo full, what replaces a selection has the selection's room.
    for (const QString select : {"all", "Ctrl+A"}) {
        const QByteArray by = select.toLatin1();
        QTest::addRow("full, %s, typed", by.data()) << full << select << "type"
                                                    << "STOP 500"
                                                    << "STOP 500" << qsizetype(8);
        QTest::addRow("full of breaks, %s, typed", by.data())
            << QStringLiteral("\n").repeated(capacity / 2) << select << "type"
            << "ab"
            << "ab" << qsizetype(2);
        QTest::addRow("full, %s, Enter", by.data()) << full << select << "key"
                                                    << "\r"
                                                    << "\n"
                                                    << qsizetype(2);
        QTest::addRow("full, %s, pasted", by.data())
            << full << select << "paste" << QString(70000, 'y') << QString(capacity, 'y')
            << capacity;
        QTest::addRow("full, %s, committed", by.data()) << full << select << "commit"
                                                        << "INVERTI"
                                                        << "INVERTI" << qsizetype(7);
    }
}

void TestQtControls::memoHoldsWhatItsFileHolds()
{
    QFETCH(QString, before);
    QFETCH(QString, select);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(qsizetype, bytes);

    MemoEdit edit;
    QtMemo memo(&edit);
    edit.setPlainText(before);
    edit.moveCursor(QTextCursor::End);
    if (select == "all")
        edit.selectAll();
    else if (select == "Ctrl+A")
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);

    if (how == "paste") {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    } else if (how == "markdown") {
        auto *data = new QMimeData;
        data->setData("text/markdown", input.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    } else if (how == "drop") {
        QMimeData data;
        data.setText(input);
        const QPoint end = edit.cursorRect().center();
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &enter);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &drop);
    } else if (how == "type") {
        for (qsizetype i = 0; i < input.size(); i += input[i].isHighSurrogate() ? 2 : 1)
            press(&edit, Qt::Key_unknown, input.mid(i, input[i].isHighSurrogate() ? 2 : 1));
    } else if (how == "key") {
        press(&edit, input == "\r" ? Qt::Key_Return : Qt::Key_X, input);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QCoreApplication::sendEvent(&edit, &commit);
    }

    const QString held = edit.toPlainText();
    QVERIFY2(held.startsWith(after), qPrintable(QString("%1 characters held").arg(held.size())));
    QVERIFY(!held.endsWith(QChar(0xD83D))); // never half a pair
    // Every break is a line's end, as the file keeps it.
    QVERIFY(!edit.document()->toRawText().contains(QChar::LineSeparator));
    QTemporaryDir folder;
    const QString path = folder.filePath("sequenza_temp.txt");
    motion::SaveMemoToFile(memo, path.toStdString());
    const QByteArray saved = fileBytes(path);
    QCOMPARE(saved.size(), bytes);
    QCOMPARE(edit.size(), std::size_t(bytes));

    // What was saved loads back, and saves as it was.
    MemoEdit reloadedEdit;
    QtMemo reloaded(&reloadedEdit);
    try {
        motion::LoadMemoFromFile(reloaded, path.toStdString());
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(reloadedEdit.size(), std::size_t(bytes));
    motion::SaveMemoToFile(reloaded, path.toStdString());
    QCOMPARE(fileBytes(path), saved);
}

void TestQtControls::picture()
{
    const QString good = QStringLiteral(MORADEL_DATA_DIR "/motore.jpg");
    const QImage image = LoadJpegPicture(good);
    QCOMPARE(image.size(), QSize(41, 41));
    QVERIFY(image.pixelColor(20, 20) != image.pixelColor(0, 0)); // a picture, not a blank

    QTemporaryDir dir;
    QVERIFY(LoadJpegPicture(dir.filePath("missing.jpg")).isNull());

    QFile source(good);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QByteArray broken[] = {bytes.left(bytes.size() / 3), QByteArray("not a picture"),
                                 QByteArray(bytes).replace(200, 400, QByteArray(400, '\xff'))};
    for (const QByteArray &content : broken) {
        QFile file(dir.filePath("broken.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QVERIFY(LoadJpegPicture(file.fileName()).isNull());
    }
}

void TestQtControls::keepOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("place");
    const QRect frame(737, 118, 406, 440);
    QTest::newRow("fits") << frame << QRect(0, 0, 1280, 800) << QPoint(737, 118);
    QTest::newRow("too far right") << frame << QRect(0, 0, 1024, 768) << QPoint(618, 118);
    QTest::newRow("too low") << frame << QRect(0, 0, 1280, 500) << QPoint(737, 60);
    QTest::newRow("screen smaller than window") << frame << QRect(0, 0, 300, 300) << QPoint(0, 0);
    QTest::newRow("area with a panel on the left")
        << frame << QRect(40, 30, 1000, 700) << QPoint(634, 118);
}

void TestQtControls::keepOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, place);
    QCOMPARE(TMain::keepOnScreen(frame, area), place);
}

MORADEL_TEST_MAIN(TestQtControls)
#include "TestQtControls.moc"
