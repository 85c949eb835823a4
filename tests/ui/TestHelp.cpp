// SPDX-License-Identifier: GPL-3.0-or-later
// The help page, shown in a window of the program's own, and the open dialog's way to the
// example sequences.
#include "platform/linux/driver/DriverFile.h"
#include "port/tavrenio.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/HelpBrowser.h"
#include "ui/HelpPageCheck.h"
#include "ui/Language.h"
#include "ui/QtFileDialog.h"
#include "ui/QtMessagePump.h"
#include "ui/ShellOpen.h"
#include "ui/mainform.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A page that reaches, or passes by one, each of the check's bounds.
struct PageShape
{
    int elementDepth = 3;
    int tableDepth = 0;
    std::int64_t tableCells = 0;
    int cellSpan = 0;
    int images = 0;
    QSize image;           // of each image, "immagine.png" beside the page
    std::size_t bytes = 0; // 0: as long as it comes
};

QByteArray tableCellsAtDepth(int depth, std::int64_t cells, int span)
{
    // One cell on each level down to the last, whose cells count 2^(depth - 1) each; what is
    // left over goes to a table of the first level.
    QByteArray nested, flat;
    std::int64_t left = cells;
    QByteArray spanned = span > 0 ? " colspan=\"" + QByteArray::number(span) + "\"" : "";
    if (depth > 0) {
        const std::int64_t chain = (std::int64_t(1) << (depth - 1)) - 1;
        const std::int64_t weight = std::int64_t(1) << (depth - 1);
        const std::int64_t last = std::max<std::int64_t>(1, (left - chain) / weight);
        left -= chain + last * weight;
        for (int level = 1; level < depth; ++level)
            nested += "<table border=\"1\"><tr><td>livello " + QByteArray::number(level);
        nested += "<table border=\"1\">";
        for (std::int64_t cell = 0; cell < last; ++cell) {
            if (cell % 8 == 0)
                nested += "<tr>";
            nested += "<td>cella " + QByteArray::number(cell) + "</td>";
        }
        nested += "</table>";
        for (int level = 1; level < depth; ++level)
            nested += "</td></tr></table>";
    }
    if (left > 0 || (span > 0 && depth > 0)) {
        flat += "<table border=\"1\">";
        for (std::int64_t cell = 0; cell < std::max<std::int64_t>(left, 1); ++cell) {
            if (cell % 8 == 0)
                flat += "<tr>";
            flat += "<td" + (cell == 0 ? spanned : QByteArray()) + ">altra</td>";
        }
        flat += "</table>";
    }
    return nested + flat;
}

QByteArray shapedPage(const PageShape &shape)
{
    QByteArray body;
    // <html> and <body> are two levels.
    for (int level = 2; level < shape.elementDepth; ++level)
        body += "<div>";
    body += "profondo";
    for (int level = 2; level < shape.elementDepth; ++level)
        body += "</div>";
    body += tableCellsAtDepth(shape.tableDepth, shape.tableCells, shape.cellSpan);
    for (int image = 0; image < shape.images; ++image)
        body += "<img src=\"immagine" + QByteArray::number(image) + ".png\">";
    const QByteArray head =
        "<html><head><meta charset=\"utf-8\"><title>Pagina</title></head><body>";
    const QByteArray tail = "</body></html>";
    if (shape.bytes > 0) {
        const QByteArray text =
            "<p>Il motore avanza di un passo a ogni fase scritta sulla porta.</p>";
        while (std::size_t(head.size() + body.size() + text.size() + tail.size()) <= shape.bytes)
            body += text;
        body += QByteArray(qsizetype(shape.bytes) - head.size() - body.size() - tail.size(), ' ');
    }
    return head + body + tail;
}

// The largest page the check lets through: each bound reached.
PageShape largestShape()
{
    const help::PageLimits &limits = help::Limits;
    PageShape shape;
    shape.elementDepth = limits.elementDepth;
    shape.tableDepth = limits.tableDepth;
    shape.tableCells = limits.tableCells;
    shape.cellSpan = limits.cellSpan;
    shape.images = limits.images;
    shape.image = QSize(500, int(limits.imagePixels / limits.images / 500));
    shape.bytes = limits.bytes;
    return shape;
}

// The images of `shape` beside `page`: links to one PNG, which a reader still decodes once for
// each name. Large ones are cheap to write, one bit a pixel; the others have colours, as real
// pictures, and as costly to decode.
void writeImages(const QString &page, const PageShape &shape)
{
    const QString folder = QFileInfo(page).absolutePath();
    QImage image(shape.image, shape.image.width() * shape.image.height() > 1000000
                                  ? QImage::Format_Mono
                                  : QImage::Format_RGB32);
    if (image.format() == QImage::Format_Mono) {
        image.fill(1);
    } else {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    }
    QVERIFY(image.save(folder + "/immagine.png", "PNG"));
    for (int n = 0; n < shape.images; ++n)
        QCOMPARE(
            ::symlink(
                "immagine.png",
                QFile::encodeName(folder + "/immagine" + QString::number(n) + ".png").constData()),
            0);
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
    void pagesChecked_data();
    void pagesChecked();
    void refusedPageWithoutProgramPage();
    void shippedPagesPassWithRoomToSpare();
    void largestPageAllowedLaysOutQuickly();
    void links_data();
    void links();
    void helpDuringARunWaitsForTheRunToEnd_data();
    void helpDuringARunWaitsForTheRunToEnd();
    void movesInTheWindowWaitForThePauseToEnd();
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

void TestHelp::pagesChecked_data()
{
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<PageShape>("shape"); // when no page is given
    QTest::addColumn<help::Refusal>("refusal");
    const auto add = [](const char *name, const QByteArray &page, help::Refusal refusal) {
        QTest::newRow(name) << page << PageShape{} << refusal;
    };
    const auto shaped = [](const char *name, const PageShape &shape, help::Refusal refusal) {
        QTest::newRow(name) << QByteArray() << shape << refusal;
    };
    using help::Refusal;
    const help::PageLimits &limits = help::Limits;

    // Held the window for over 20 s, and a run's coil with it.
    add("25 tables, one in the other", "<html><body>" + QByteArray("<table><tr><td>").repeated(25),
        Refusal::TablesTooDeep);
    // Overflowed the stack.
    add("3000 tables, one in the other",
        "<html><body>" + QByteArray("<table><tr><td>").repeated(3000), Refusal::TablesTooDeep);
    add("3000 lists, one in the other",
        "<html><body>" + QByteArray("<ul><li>").repeated(3000) + "</body></html>",
        Refusal::ElementsTooDeep);
    // Decoded, they took 2.97 GB.
    shaped("30 images of 5000 x 5000", PageShape{3, 0, 0, 0, 30, QSize(5000, 5000), 0},
           Refusal::ImagesTooLarge);
    add("one image of 5000 x 5000 as a background",
        "<html><body background=\"immagine.png\">x</body></html>", Refusal::ImagesTooLarge);
    add("one image of 5000 x 5000 in a style",
        "<html><body><p style=\"background-image: url('immagine.png')\">x</p></body></html>",
        Refusal::ImagesTooLarge);
    add("a table cell 100000 columns wide",
        "<html><body><table><tr><td colspan=\"100000\">x</td></tr></table></body></html>",
        Refusal::SpanTooWide);
    add("tables in paragraphs and list items that are never closed",
        "<html><body>" + QByteArray("<p>testo<li>voce<table><tr><td>").repeated(4),
        Refusal::TablesTooDeep);
    // The same markup read as the window reads it: UTF-16 with its byte-order mark.
    {
        const QString text =
            QStringLiteral("<html><body>") + QStringLiteral("<table><tr><td>").repeated(25);
        QByteArray utf16("\xff\xfe", 2);
        utf16 += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        add("25 tables, one in the other, in UTF-16", utf16, Refusal::TablesTooDeep);
    }

    shaped("the largest page allowed", largestShape(), Refusal::None);
    PageShape over = largestShape();
    over.bytes += 1;
    shaped("one byte too large", over, Refusal::TooLarge);
    over = largestShape();
    over.elementDepth += 1;
    shaped("one level of elements too deep", over, Refusal::ElementsTooDeep);
    over = largestShape();
    over.tableDepth += 1;
    over.tableCells = std::int64_t(1) << limits.tableDepth; // its one last cell
    shaped("one level of tables too deep", over, Refusal::TablesTooDeep);
    over = largestShape();
    over.tableCells += 1;
    shaped("one table cell too many", over, Refusal::TooManyCells);
    over = largestShape();
    over.cellSpan += 1;
    shaped("a cell one column too wide", over, Refusal::SpanTooWide);
    over = largestShape();
    over.images += 1;
    over.image = QSize(10, 10);
    shaped("one image too many", over, Refusal::TooManyImages);
    over = largestShape();
    over.image.rheight() += 1;
    shaped("images a row of pixels too large", over, Refusal::ImagesTooLarge);
}

// A page is shown only when it passes its check; else a line says why, above the program's own
// page.
void TestHelp::pagesChecked()
{
    QFETCH(QByteArray, markup);
    QFETCH(PageShape, shape);
    QFETCH(help::Refusal, refusal);
    if (markup.isEmpty())
        markup = shapedPage(shape);
    if (shape.images == 0)
        shape.image = QSize(5000, 5000); // the background's
    writeImages(path("work/help.htm"), shape);
    writeFile(path("work/help.htm"), markup);
    writeFile(path("program/help.htm"), page("Guida del programma"));

    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->repaint();
    const QString here = path("work/help.htm");
    if (refusal == help::Refusal::None) {
        QCOMPARE(window->source(), QUrl::fromLocalFile(here));
        QCOMPARE(window->notice(), QString());
    } else {
        QCOMPARE(window->source(), QUrl::fromLocalFile(path("program/help.htm")));
        QCOMPARE(window->windowTitle(), QString("Guida del programma"));
        QCOMPARE(window->notice(), help::RefusalText(refusal, here));
        QVERIFY(window->notice().startsWith("La pagina " + here + " non è mostrata: "));
    }
    QCOMPARE(help::CheckPage(here).refusal, refusal);
    QVERIFY(m_opened.isEmpty());
}

void TestHelp::refusedPageWithoutProgramPage()
{
    writeFile(path("work/help.htm"), "<html><body>" + QByteArray("<table><tr><td>").repeated(25));
    HelpBrowser *window = show();
    QVERIFY(window);
    QCOMPARE(window->notice(),
             help::RefusalText(help::Refusal::TablesTooDeep, path("work/help.htm")));
    QVERIFY(window->document()->toPlainText().trimmed().isEmpty());
    // Mended, the page shows.
    writeFile(path("work/help.htm"), page("Guida", "<p>riparata</p>"));
    QCOMPARE(show(), window);
    QCOMPARE(window->notice(), QString());
    QCOMPARE(window->document()->toPlainText().trimmed(), QString("riparata"));
}

// The bounds are several times what the shipped pages need.
void TestHelp::shippedPagesPassWithRoomToSpare()
{
    const help::PageLimits &limits = help::Limits;
    help::PageLimits tight;
    tight.bytes = limits.bytes / 3;
    tight.elementDepth = limits.elementDepth / 3;
    tight.tableDepth = 1;
    tight.tableCells = limits.tableCells / 3;
    tight.cellSpan = limits.cellSpan / 8;
    tight.images = limits.images / 3;
    tight.imagePixels = limits.imagePixels / 3;
    for (const char *name : {"help.htm", "help_en.htm"}) {
        const help::PageCheck check =
            help::CheckPage(QStringLiteral(MORADEL_DATA_DIR "/") + name, tight);
        QVERIFY2(check.refusal == help::Refusal::None, name);
        QVERIFY(check.measure.tableCells > 0);
        QVERIFY(check.measure.elementDepth > 3);
    }
}

// Not a bound on time (the check's bounds are): the figures, beside the shipped page's.
void TestHelp::largestPageAllowedLaysOutQuickly()
{
    writeImages(path("work/help.htm"), largestShape());
    writeFile(path("work/help.htm"), shapedPage(largestShape()));
    QVERIFY(QFile::copy(QStringLiteral(MORADEL_DATA_DIR "/help.htm"), path("program/help.htm")));
    const auto layOut = [this](const QString &page) {
        HelpBrowser window;
        window.show();
        QElapsedTimer timer;
        timer.start();
        window.showPage(page);
        window.document()->setTextWidth(640);
        window.document()->documentLayout()->documentSize();
        window.repaint();
        const qint64 ns = timer.nsecsElapsed();
        [&] { QCOMPARE(window.notice(), QString()); }();
        return ns;
    };
    // The second of each run: fonts and image readers loaded.
    layOut(path("program/help.htm"));
    layOut(path("work/help.htm"));
    const qint64 shipped = layOut(path("program/help.htm"));
    const qint64 largest = layOut(path("work/help.htm"));
    qInfo("layout: the shipped page %.1f ms, the largest page allowed %.1f ms (%.1f times)",
          double(shipped) / 1e6, double(largest) / 1e6, double(largest) / double(shipped));
}

void TestHelp::links_data()
{
    QTest::addColumn<QString>("href");
    // "window": the page or anchor in the window; "desktop": to the desktop's viewer; "refused":
    // neither, a line says why.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("shown"); // the window's page after the click, beside "work/"
    const auto add = [](const char *name, const char *href, const char *where,
                        const char *shown = "help.htm") {
        QTest::newRow(name) << QString(href) << QString(where) << QString(shown);
    };
    add("an anchor of the page", "#dettagli", "window", "help.htm#dettagli");
    add("a page beside it", "altra.htm", "window", "altra.htm");
    add("a page beside it, by its full address", "@/work/altra.htm", "window", "altra.htm");
    add("an anchor of a page beside it", "altra.htm#fondo", "window", "altra.htm#fondo");
    add("a web page", "https://example.org/circuito", "desktop");
    add("a plain web page", "http://example.org/", "desktop");
    add("mail", "mailto:autore@example.org", "desktop");

    add("a system file", "file:///etc/shadow", "refused");
    add("a script", "javascript:alert(1)", "refused");
    add("data", "data:text/html,%3Cb%3Ex%3C/b%3E", "refused");
    add("a program beside the page", "x.sh", "refused");
    add("a sequence beside the page", "esempi/uno.txt", "refused");
    add("a page in a folder below", "esempi/pagina.htm", "refused");
    add("a page in the folder above", "../fuori.htm", "refused");
    add("a page beside it that links elsewhere", "collegata.htm", "refused");
    add("a page that is not there", "mancante.htm", "refused");
    add("a FIFO named as a page", "fifo.htm", "refused");
    add("a page beside it that fails its check", "profonda.htm", "refused");
    add("another protocol", "ftp://example.org/x", "refused");
    add("the program's own resources", "qrc:/glyphs/ok.png", "refused");
}

// The page's own anchors and the pages beside it stay in the window; web pages and mail go to
// the desktop; nothing else opens anywhere.
void TestHelp::links()
{
    QFETCH(QString, href);
    QFETCH(QString, where);
    QFETCH(QString, shown);
    href.replace('@', m_root->path());
    QVERIFY(QDir().mkpath(path("work/esempi")));
    writeFile(path("work/esempi/uno.txt"), "STOP 500\r\n");
    writeFile(path("work/esempi/pagina.htm"), page("Sotto"));
    writeFile(path("fuori.htm"), page("Fuori"));
    writeFile(path("work/x.sh"), "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(path("work/x.sh"), QFile::ReadOwner | QFile::ExeOwner));
    writeFile(path("work/altra.htm"),
              page("Altra pagina", "<p>altra</p>" + QByteArray("<p>riga</p>").repeated(200) +
                                       "<h2><a name=\"fondo\">Fondo</a></h2>"));
    QCOMPARE(::symlink(QFile::encodeName(path("fuori.htm")).constData(),
                       QFile::encodeName(path("work/collegata.htm")).constData()),
             0);
    QCOMPARE(::mkfifo(QFile::encodeName(path("work/fifo.htm")).constData(), 0600), 0);
    writeFile(path("work/profonda.htm"),
              "<html><body>" + QByteArray("<table><tr><td>").repeated(25));
    writeFile(path("work/help.htm"),
              page("Guida", "<p><a href=\"" + href.toHtmlEscaped().toUtf8() +
                                "\">collegamento</a></p>" +
                                QByteArray("<p>riga</p>").repeated(200) +
                                "<h2><a name=\"dettagli\">Dettagli</a></h2>"));
    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->notice(), QString());

    const QPoint at = linkPoint(*window, href);
    QVERIFY(!at.isNull());
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(window->source(), QUrl::fromLocalFile(path("work/")).resolved(QUrl(shown)));
    if (where == "desktop")
        QCOMPARE(m_opened, QList<QUrl>{QUrl(href)});
    else
        QVERIFY(m_opened.isEmpty());
    if (where == "refused") {
        QVERIFY(!window->notice().isEmpty());
        QVERIFY(window->document()->toPlainText().startsWith("collegamento"));
    } else {
        QCOMPARE(window->notice(), QString());
    }
    if (shown.startsWith("help.htm#"))
        QVERIFY(window->verticalScrollBar()->value() > 0);
    if (shown.startsWith("altra.htm")) {
        QCOMPARE(window->windowTitle(), QString("Altra pagina"));
        QCOMPARE(window->verticalScrollBar()->value() > 0, shown.contains('#'));
        window->backward();
        QCOMPARE(window->source().adjusted(QUrl::RemoveFragment),
                 QUrl::fromLocalFile(path("work/help.htm")));
    }
}

void TestHelp::helpDuringARunWaitsForTheRunToEnd_data()
{
    QTest::addColumn<bool>("largest");
    QTest::newRow("the 25 tables one in the other") << false;
    QTest::newRow("the largest page allowed") << true;
}

// "&Help" during a run: its handler runs inside the run's pause, and the page waits until the run
// is over; the writes keep their pace meanwhile.
void TestHelp::helpDuringARunWaitsForTheRunToEnd()
{
    QFETCH(bool, largest);
    const QString folder = path("work");
    if (largest) {
        writeImages(path("work/help.htm"), largestShape());
        writeFile(path("work/help.htm"), shapedPage(largestShape()));
    } else {
        writeFile(path("work/help.htm"),
                  "<html><body>" + QByteArray("<table><tr><td>").repeated(25));
    }
    std::vector<std::chrono::steady_clock::time_point> writes;
    const auto written = [](void *context, platform::WORD, platform::DWORD, platform::DWORD) {
        static_cast<decltype(writes) *>(context)->push_back(std::chrono::steady_clock::now());
    };
    support::VirtualPortHost port(folder.toStdString(), backends::PortObserver{written, &writes});
    QVERIFY(tavrenio::DriverOpened());
    TMain main(port.host());
    main.Edit1.setText("01");
    main.Edit2.setText("02");
    main.Edit3.setText("04");
    main.Edit4.setText("08");
    main.Edit7.setText("5");
    main.show();
    const auto button = [&main](const char *name) {
        return main.findChild<QPushButton *>(QLatin1String(name));
    };
    main.findChild<QCheckBox *>("CheckBox1")->click();
    writes.clear();

    HelpBrowser *help = nullptr;
    bool waitedInTheRun = false;
    std::size_t writesAtHelp = 0;
    QTimer::singleShot(100, &main, [&] {
        writesAtHelp = writes.size();
        button("BitBtn6")->click();
        help = main.findChild<HelpBrowser *>();
    });
    QTimer::singleShot(600, &main, [&] {
        waitedInTheRun =
            help && help->waiting() && help->source().isEmpty() && help->document()->isEmpty();
        button("BitBtn3")->click();
    });
    button("BitBtn1")->click(); // returns when the run has ended

    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(waitedInTheRun);
    QVERIFY(writesAtHelp > 0);
    QVERIFY(writes.size() > writesAtHelp + 10);
    std::chrono::steady_clock::duration longest{};
    for (std::size_t i = 1; i < writes.size(); ++i)
        longest = std::max(longest, writes[i] - writes[i - 1]);
    // 5 ms a phase; a loaded machine wakes the loop late now and then, never for a layout.
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    qInfo("the longest time between two writes: %.1f ms", longestMs);
    QVERIFY2(longestMs < 250, qPrintable(QString::number(longestMs)));

    // The run over, the page (or why it is not shown) follows.
    QTRY_VERIFY(!help->waiting());
    if (largest) {
        QCOMPARE(help->source(), QUrl::fromLocalFile(path("work/help.htm")));
        QCOMPARE(help->notice(), QString());
    } else {
        QCOMPARE(help->notice(),
                 help::RefusalText(help::Refusal::TablesTooDeep, path("work/help.htm")));
    }
}

// A link to another page, or a step back in the window's history, asked for inside a motion's
// pause waits for the pause to end; an anchor of the page shown does not need to.
void TestHelp::movesInTheWindowWaitForThePauseToEnd()
{
    writeFile(path("work/altra.htm"),
              page("Altra pagina", "<p><a href=\"help.htm\">indietro</a></p>"));
    writeFile(path("work/help.htm"),
              page("Guida", "<p><a href=\"altra.htm\">altra</a> <a href=\"#fine\">fine</a></p>" +
                                QByteArray("<p>riga</p>").repeated(200) +
                                "<h2><a name=\"fine\">Fine</a></h2>"));
    HelpBrowser *window = show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QUrl help = QUrl::fromLocalFile(path("work/help.htm"));
    const QUrl other = QUrl::fromLocalFile(path("work/altra.htm"));

    QtMessagePump pump;
    // Runs `action` inside a pause of 100 units; true when the window's page was the same at the
    // pause's end, with the move waiting.
    const auto inAPause = [&](const std::function<void()> &action) {
        const QUrl before = window->source();
        bool waited = false;
        QTimer::singleShot(10, window, action);
        QTimer::singleShot(80, window, [&] {
            waited = window->waiting() && window->source() == before &&
                     window->notice() == "La pagina si apre al termine del movimento.";
        });
        pump.pause(100, [] { return false; });
        return waited;
    };
    const auto click = [window](const QString &href) {
        window->verticalScrollBar()->setValue(0);
        QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, linkPoint(*window, href));
    };

    QVERIFY(inAPause([&] { click("altra.htm"); }));
    QTRY_COMPARE(window->source(), other);
    QCOMPARE(window->notice(), QString());
    QVERIFY(inAPause([&] { window->backward(); }));
    QTRY_COMPARE(window->source(), help);
    QVERIFY(inAPause([&] { window->forward(); }));
    QTRY_COMPARE(window->source(), other);
    window->backward();
    QCOMPARE(window->source(), help);
    QVERIFY(inAPause([&] { QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier); }));
    QTRY_COMPARE(window->source(), other);
    window->backward();

    // "&Help" again for the page shown changes nothing, in a pause or not.
    QVERIFY(!inAPause([&] { show(); }));
    QVERIFY(!window->waiting());
    bool scrolled = false;
    QVERIFY(!inAPause([&] {
        click("#fine");
        scrolled = window->verticalScrollBar()->value() > 0 && !window->waiting();
    }));
    QVERIFY(scrolled);
    QCOMPARE(window->source(), QUrl(help.toString() + "#fine"));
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
    QCOMPARE(window->document()->toPlainText().trimmed(), QString("altro"));
    QCOMPARE(window->notice(), help::RefusalText(help::Refusal::TooLarge, path("work/help.htm")));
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
