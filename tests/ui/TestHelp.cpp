// SPDX-License-Identifier: GPL-3.0-or-later
// The help page, shown in a window of the program's own, and the open dialog's way to the
// example sequences.
#include "platform/linux/driver/DriverFile.h"
#include "tests/ui/QtTestMain.h"
#include "ui/HelpBrowser.h"
#include "ui/Language.h"
#include "ui/QtFileDialog.h"
#include "ui/ShellOpen.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using language::Language;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A page of data/, which must be UTF-8 and say so.
QString shippedPage(const QString &name)
{
    QFile file(QStringLiteral(MORADEL_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    if (!bytes.contains("<meta charset=\"utf-8\">") || text.contains(QChar::ReplacementCharacter))
        return {};
    return text;
}

QByteArray page(const QByteArray &title, const QByteArray &body = {})
{
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// Where the link to `href` lies in the browser's viewport; a null point when it is not shown.
QPoint linkPoint(QTextBrowser &browser, const QString &href)
{
    QTextDocument *document = browser.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QPoint point = browser.cursorRect(cursor).center();
            return browser.anchorAt(point) == href ? point : QPoint();
        }
    }
    return {};
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageChosen_data();
    void pageChosen();
    void pageFollowsTheCurrentFolderNotTheLastOne();
    void pageInTheLanguageInstalled();
    void oneWindowRaisedAgain();
    void noPageNoWindow();
    void links();
    void readsNeverWait();
    void shippedPageNamesEveryKeyAndOutput_data();
    void shippedPageNamesEveryKeyAndOutput();
    void shippedPagesHaveTheSameParts();

    void examplesFolder();
    void openDialogOffersTheExamples();

private:
    QString path(const QString &relative) const { return m_root->filePath(relative); }
    std::string executable() const { return path("program/moradel").toStdString(); }
    platform::InstallFolders installed() const
    {
        return {path("usr/bin").toStdString(), path("usr/share/moradel").toStdString(),
                path("etc/moradel").toStdString()};
    }
    HelpBrowser *show() { return ShowHelp(m_owner.get(), executable(), installed()); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QWidget> m_owner;
    QString m_previousFolder;
    QList<QUrl> m_opened;
};

void TestHelp::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    for (const char *folder : {"program", "work", "usr/bin", "usr/share/moradel", "etc/moradel"})
        QVERIFY(QDir(m_root->path()).mkpath(QLatin1String(folder)));
    m_owner = std::make_unique<QWidget>();
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("work")));
    m_opened.clear();
    SetShellOpener([this](const QUrl &url) { m_opened << url; });
}

void TestHelp::cleanup()
{
    SetShellOpener({});
    m_owner.reset();
    QDir::setCurrent(m_previousFolder);
    m_root.reset();
}

void TestHelp::pageChosen_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("chosen");
    const QString here = "work/help.htm", beside = "program/help.htm",
                  installed = "usr/share/moradel/help.htm";
    const QString hereEn = "work/help_en.htm", besideEn = "program/help_en.htm",
                  installedEn = "usr/share/moradel/help_en.htm";
    const auto add = [](const char *name, Language language, const QStringList &pages,
                        const QString &chosen) {
        QTest::newRow(name) << language << pages << chosen;
    };
    const Language it = Language::Italian, en = Language::English;
    const QStringList all = {here, beside, installed, hereEn, besideEn, installedEn};
    add("the current folder's first", it, all, here);
    add("else the one beside the program", it, {beside, installed, besideEn}, beside);
    add("else the installed one", it, {installed, hereEn}, installed);
    add("none", it, {hereEn, besideEn, installedEn}, QString());
    // Neither a folder nor a FIFO of that name is a page; the FIFO would hang the read.
    add("a folder in the current folder", it, {"work/help.htm/", beside}, beside);
    add("a FIFO in the current folder", it, {"work/help.htm|", installed}, installed);

    add("English: the current folder's first", en, all, hereEn);
    add("English: else the one beside the program", en, {here, besideEn, installedEn}, besideEn);
    add("English: else the installed one", en, {here, beside, installedEn}, installedEn);
    add("English: not a folder", en, {"work/help_en.htm/", installedEn}, installedEn);
    // No English page anywhere: the Italian one, found as in Italian.
    add("English: else the Italian page", en, {here, beside, installed}, here);
    add("English: else the Italian page beside", en, {beside, installed}, beside);
    add("English: none", en, {}, QString());
}

void TestHelp::pageChosen()
{
    QFETCH(Language, language);
    QFETCH(QStringList, pages);
    QFETCH(QString, chosen);
    for (const QString &page : pages) {
        if (page.endsWith('/'))
            QVERIFY(QDir().mkpath(path(page)));
        else if (page.endsWith('|'))
            QCOMPARE(::mkfifo(QFile::encodeName(path(page.chopped(1))).constData(), 0600), 0);
        else
            writeFile(path(page), page.toUtf8());
    }
    const QString expected = chosen.isEmpty() ? QString() : path(chosen);
    QCOMPARE(HelpPageLocation(path("work"), executable(), installed(), language), expected);
}

// The language installed chooses the page that the help button shows.
void TestHelp::pageInTheLanguageInstalled()
{
    writeFile(path("program/help.htm"), page("Guida"));
    writeFile(path("usr/share/moradel/help_en.htm"), page("Help"));
    QCOMPARE(language::Install(Language::English), Language::English);
    HelpBrowser *window = show();
    QVERIFY(window);
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("usr/share/moradel/help_en.htm")));
    QCOMPARE(window->windowTitle(), QString("Help"));
    language::Install(Language::Italian);
    QCOMPARE(show(), window);
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("program/help.htm")));
    QCOMPARE(window->windowTitle(), QString("Guida"));
}

// A " Load" makes the chosen file's folder current: the program's own page is still found, and a
// page in the new current folder comes first.
void TestHelp::pageFollowsTheCurrentFolderNotTheLastOne()
{
    writeFile(path("program/help.htm"), page("Guida del programma"));
    writeFile(path("usr/share/moradel/help.htm"), page("Guida installata"));
    writeFile(path("sequenze/help.htm"), page("Guida della cartella"));
    QVERIFY(QDir().mkpath(path("altre")));

    HelpBrowser *window = show();
    QVERIFY(window);
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("program/help.htm")));
    QCOMPARE(window->windowTitle(), QString("Guida del programma"));

    QVERIFY(QDir::setCurrent(path("sequenze")));
    QCOMPARE(show(), window);
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("sequenze/help.htm")));
    QCOMPARE(window->windowTitle(), QString("Guida della cartella"));

    QVERIFY(QDir::setCurrent(path("altre")));
    QCOMPARE(show(), window);
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("program/help.htm")));
    QVERIFY(m_opened.isEmpty()); // the desktop's viewer is never asked
}

void TestHelp::oneWindowRaisedAgain()
{
    writeFile(path("program/help.htm"),
              page("Guida", "<p>inizio</p>" + QByteArray("<p>riga</p>").repeated(300) +
                                "<h2><a name=\"fine\">fine</a></h2>"));
    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QVERIFY(window->document()->toPlainText().startsWith("inizio"));
    window->scrollToAnchor("fine");
    const int scrolled = window->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(show(), window);
    QVERIFY(window->isVisible());
    // The same page again: the window stays where the reader left it.
    QCOMPARE(window->verticalScrollBar()->value(), scrolled);
    QCOMPARE(m_owner->findChildren<HelpBrowser *>().size(), 1);
}

void TestHelp::noPageNoWindow()
{
    QCOMPARE(show(), nullptr);
    QVERIFY(m_owner->findChildren<HelpBrowser *>().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

// The page's own anchors and local pages stay in the window; the rest goes to the desktop.
void TestHelp::links()
{
    QVERIFY(QDir().mkpath(path("program/esempi")));
    writeFile(path("program/esempi/uno.txt"), "STOP 500\r\n");
    writeFile(path("program/altra.htm"), page("Altra pagina", "<p>altra</p>"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("program/fifo.htm")).constData(), 0600), 0);
    writeFile(path("program/help.htm"),
              page("Guida", "<p><a href=\"#dettagli\">dettagli</a> "
                            "<a href=\"altra.htm\">altra</a> "
                            "<a href=\"https://example.org/circuito\">sito</a> "
                            "<a href=\"mailto:autore@example.org\">posta</a> "
                            "<a href=\"esempi/uno.txt\">esempio</a> "
                            "<a href=\"mancante.htm\">mancante</a> "
                            "<a href=\"fifo.htm\">fifo</a></p>" +
                                QByteArray("<p>riga</p>").repeated(200) +
                                "<h2><a name=\"dettagli\">Dettagli</a></h2>"));
    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QUrl help = QUrl::fromLocalFile(path("program/help.htm"));

    const auto click = [window](const QString &href) {
        window->verticalScrollBar()->setValue(0);
        const QPoint at = linkPoint(*window, href);
        QVERIFY2(!at.isNull(), qPrintable(href));
        QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, at);
    };

    click("#dettagli");
    QCOMPARE(window->source(), QUrl(help.toString() + "#dettagli"));
    QVERIFY(window->verticalScrollBar()->value() > 0);

    const QList<QUrl> outside = {QUrl("https://example.org/circuito"),
                                 QUrl("mailto:autore@example.org"),
                                 QUrl::fromLocalFile(path("program/esempi/uno.txt"))};
    click("https://example.org/circuito");
    click("mailto:autore@example.org");
    click("esempi/uno.txt");
    QCOMPARE(m_opened, outside);
    // A page that is not there, or is no file, changes nothing and asks no one.
    click("mancante.htm");
    click("fifo.htm");
    QCOMPARE(m_opened, outside);
    QCOMPARE(window->source(), QUrl(help.toString() + "#dettagli"));

    click("altra.htm");
    QCOMPARE(window->source(), QUrl::fromLocalFile(path("program/altra.htm")));
    QCOMPARE(window->windowTitle(), QString("Altra pagina"));
    QCOMPARE(m_opened, outside);
    window->backward();
    QCOMPARE(window->source().adjusted(QUrl::RemoveFragment), help);
}

// What a page shows is read as the panel reads every file: a FIFO in an image's place, or a page
// that has grown huge, never holds the window.
void TestHelp::readsNeverWait()
{
    QCOMPARE(::mkfifo(QFile::encodeName(path("work/motore.png")).constData(), 0600), 0);
    writeFile(path("work/help.htm"), page("Guida", "<p>testo</p><img src=\"motore.png\">"));
    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->repaint();
    QCOMPARE(window->document()->toPlainText().left(5), QString("testo"));

    writeFile(path("work/help.htm"), page("Guida", QByteArray(2 * 1024 * 1024, 'x')));
    QVERIFY(QDir::setCurrent(path("program")));
    writeFile(path("program/help.htm"), page("Guida", "<p>altro</p>"));
    QCOMPARE(show(), window);
    QVERIFY(QDir::setCurrent(path("work")));
    QCOMPARE(show(), window);
    QVERIFY(window->document()->toPlainText().trimmed().isEmpty());
}

// The driver file's reasons list its keys and outputs: the shipped page explains each of them, and
// each example sequence.
void TestHelp::shippedPageNamesEveryKeyAndOutput_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("language");
    QTest::newRow("Italian") << "help.htm"
                             << "it";
    QTest::newRow("English") << "help_en.htm"
                             << "en";
}

void TestHelp::shippedPageNamesEveryKeyAndOutput()
{
    QFETCH(QString, page);
    QFETCH(QString, language);
    const QString text = shippedPage(page);
    QVERIFY(text.contains("<html lang=\"" + language + "\">"));

    const auto listed = [](std::string_view driverFile, const QString &before,
                           const QString &after) {
        const QString reason = QString::fromStdString(
            backends::parseDriverFile(driverFile, "f").error.reason.italian());
        const qsizetype from = reason.indexOf(before);
        const qsizetype to = reason.indexOf(after, from);
        if (from < 0 || to < 0)
            return QStringList{reason};
        return reason.mid(from + before.size(), to - from - before.size())
            .split(QRegularExpression(", | o "));
    };
    const QStringList keys = listed("sconosciuta = 1\n", "le chiavi sono ", ")");
    const QStringList outputs = listed("port = nessuna\n", "usare ", ".");
    QVERIFY2(keys.size() >= 9, qPrintable(keys.join('|')));
    QVERIFY2(outputs.size() >= 5, qPrintable(outputs.join('|')));
    for (const QString &name : keys + outputs)
        QVERIFY2(text.contains("<th><code>" + name + "</code></th>"), qPrintable(name));

    const QStringList examples = QDir(MORADEL_DATA_DIR "/esempi").entryList({"*.txt"});
    QVERIFY(!examples.isEmpty());
    for (const QString &example : examples)
        QVERIFY2(text.contains("<code>" + example + "</code>"), qPrintable(example));
}

// The English page is the Italian one translated: the same sections and anchors, the same links
// between them.
void TestHelp::shippedPagesHaveTheSameParts()
{
    const auto parts = [](const QString &text) {
        static const QRegularExpression part(
            QStringLiteral("<(h1|h2|table|tr|pre|a (?:name|href)=\"[^\"]*\")"));
        QStringList found;
        for (auto it = part.globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    const QStringList italian = parts(shippedPage("help.htm"));
    QVERIFY(italian.size() > 50);
    QCOMPARE(parts(shippedPage("help_en.htm")), italian);
}

void TestHelp::examplesFolder()
{
    const std::string program = executable();
    QCOMPARE(ExamplesFolder(program, installed()), QString());
    QVERIFY(QDir().mkpath(path("usr/share/moradel/esempi")));
    QCOMPARE(ExamplesFolder(program, installed()), path("usr/share/moradel/esempi"));
    writeFile(path("program/esempi"), "not a folder");
    QCOMPARE(ExamplesFolder(program, installed()), path("usr/share/moradel/esempi"));
    QVERIFY(QFile::remove(path("program/esempi")));
    QVERIFY(QDir().mkpath(path("program/esempi")));
    QCOMPARE(ExamplesFolder(program, installed()), path("program/esempi"));
}

void TestHelp::openDialogOffersTheExamples()
{
    const QList<QUrl> defaults = QFileDialog().sidebarUrls();
    QVERIFY(!defaults.isEmpty());
    QVERIFY(QDir().mkpath(path("program/esempi")));
    const QUrl examples = QUrl::fromLocalFile(path("program/esempi"));

    QtFileDialog open(QtFileDialog::Kind::Open, m_owner.get());
    QtFileDialog save(QtFileDialog::Kind::Save, m_owner.get());
    QList<QUrl> seen;
    const auto look = [&seen](QFileDialog &dialog) {
        seen = dialog.sidebarUrls();
        return false;
    };
    open.setRunner(look);
    save.setRunner(look);

    open.setExamplesFolder(path("program/esempi"));
    for (int time = 0; time < 2; ++time) {
        QCOMPARE(open.execute(), std::nullopt);
        QCOMPARE(seen, defaults + QList<QUrl>{examples});
    }
    // Neither remembered among the user's own entries, nor offered by the save dialog.
    QCOMPARE(QFileDialog().sidebarUrls(), defaults);
    save.setExamplesFolder(path("program/esempi"));
    QCOMPARE(save.execute(), std::nullopt);
    QCOMPARE(seen, defaults);

    open.setExamplesFolder(QString());
    QCOMPARE(open.execute(), std::nullopt);
    QCOMPARE(seen, defaults);

    // A user who put the folder there keeps it, once.
    const auto remember = [](const QList<QUrl> &urls) {
        QFileDialog dialog;
        dialog.setSidebarUrls(urls);
    };
    remember(defaults + QList<QUrl>{examples});
    open.setExamplesFolder(path("program/esempi"));
    QCOMPARE(open.execute(), std::nullopt);
    QCOMPARE(seen, defaults + QList<QUrl>{examples});
    QCOMPARE(QFileDialog().sidebarUrls(), defaults + QList<QUrl>{examples});
    remember(defaults);

    // Unless told otherwise, the running program's: here the test program's (the build puts the
    // examples beside it).
    QtFileDialog running(QtFileDialog::Kind::Open, m_owner.get());
    running.setRunner(look);
    const QString own =
        ExamplesFolder(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    QCOMPARE(running.execute(), std::nullopt);
    QCOMPARE(seen, own.isEmpty() ? defaults : defaults + QList<QUrl>{QUrl::fromLocalFile(own)});
}

MORADEL_TEST_MAIN(TestHelp)
#include "TestHelp.moc"
