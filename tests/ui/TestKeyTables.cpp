// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the rig's keys in the README and in the help pages are the key table's own rows,
// in each document's language, and nothing else: a key added, changed or taken away in the table
// fails here until the documents follow it.
//
// To paste the rows after a change of the table, print them (Markdown for the README, HTML for
// the pages, each in its language):
//   MORADEL_PRINT_KEY_TABLES=1 build/bin/test_ui TestKeyTables
#include "settings/RigKeys.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Language.h"
#include "ui/TextTranslation.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <cstdio>
#include <string>
#include <vector>

using language::Language;

namespace keytables {

enum class Format { Markdown, Html };

// The sections of the key table, in its order.
std::vector<std::string> sections()
{
    std::vector<std::string> found;
    for (const settings::RigKey &key : settings::RigKeys()) {
        if (found.empty() || found.back() != key.section)
            found.emplace_back(key.section);
    }
    return found;
}

// The rows in the language installed.
std::string rows(const std::string &section, Format format)
{
    const settings::TextRenderer render = [](const platform::Text &text) {
        return TranslateText(text).toStdString();
    };
    return format == Format::Markdown ? settings::RigKeyTableMarkdown(section, render)
                                      : settings::RigKeyTableHtml(section, render);
}

std::string readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The line that ends where `at` begins, without its line break; "" when `at` begins no line.
std::string lineBefore(const std::string &text, std::size_t at)
{
    if (at == 0 || text[at - 1] != '\n')
        return {};
    const std::string before = text.substr(0, at - 1);
    const std::size_t start = before.rfind('\n');
    return before.substr(start == std::string::npos ? 0 : start + 1);
}

std::string lineAt(const std::string &text, std::size_t at)
{
    return text.substr(at, text.find('\n', at) - at);
}

// The text of a cell as the page shows it.
QString cellText(const QTextTable &table, int row, int column)
{
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The key as the table's rows name it, with its further spellings.
QString keyNames(const settings::RigKey &key)
{
    QString names = QString::fromUtf8(key.key);
    for (const char *spelling : key.spellings)
        names += QStringLiteral(" / ") + QString::fromUtf8(spelling);
    return names;
}

} // namespace keytables

class TestKeyTables : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { language::Install(Language::Italian); }

    void documentsHoldTheTablesRows_data();
    void documentsHoldTheTablesRows();
};

void TestKeyTables::documentsHoldTheTablesRows_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("format");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("section");

    using namespace keytables;
    struct Document
    {
        const char *name;
        Format format;
        Language language;
    };
    const Document documents[] = {{"README.md", Format::Markdown, Language::English},
                                  {"data/help.htm", Format::Html, Language::Italian},
                                  {"data/help_en.htm", Format::Html, Language::English}};
    const std::vector<std::string> all = sections();
    QVERIFY(all.size() >= 2);
    for (const Document &document : documents) {
        for (const std::string &section : all) {
            QTest::addRow("%s [%s]", document.name, section.c_str())
                << QString::fromLatin1(document.name) << int(document.format) << document.language
                << QString::fromStdString(section);
        }
    }
}

// The rows stand together as the whole body of one table: right under its header row, with no
// row of a key the table no longer has after them.
void TestKeyTables::documentsHoldTheTablesRows()
{
    QFETCH(QString, document);
    QFETCH(int, format);
    QFETCH(Language, language);
    QFETCH(QString, section);

    using namespace keytables;
    const auto markdown = Format(format) == Format::Markdown;
    QCOMPARE(language::Install(language), language);
    const std::string expected = rows(section.toStdString(), Format(format));
    QVERIFY(!expected.empty());
    if (qEnvironmentVariableIsSet("MORADEL_PRINT_KEY_TABLES")) {
        std::printf("%s [%s]:\n%s\n", qPrintable(document), qPrintable(section), expected.c_str());
        std::fflush(stdout);
    }

    const std::string text = readDocument(QStringLiteral(MORADEL_DATA_DIR "/../") + document);
    QVERIFY2(!text.empty(), qPrintable(document));
    const std::size_t at = text.find(expected);
    QVERIFY2(at != std::string::npos,
             qPrintable("the rows of [" + section + "] are not in " + document +
                        " as the key table gives them (MORADEL_PRINT_KEY_TABLES=1 prints them)"));
    QVERIFY2(text.find(expected, at + 1) == std::string::npos, "the rows stand twice");

    const std::string header = lineBefore(text, at);
    const std::string after = lineAt(text, at + expected.size());
    // A column of the header for each of the rows'.
    const std::string column = markdown ? "|---" : "<th>";
    std::size_t columns = 0;
    for (std::size_t from = header.find(column); from != std::string::npos;
         from = header.find(column, from + 1))
        ++columns;
    QCOMPARE(columns, std::size_t(4));
    if (markdown) {
        QVERIFY2(header.rfind("|---", 0) == 0, header.c_str());
        QVERIFY2(after.rfind('|', 0) != 0, after.c_str());
    } else {
        QVERIFY2(header.rfind("<tr><th>", 0) == 0, header.c_str());
        QCOMPARE(after, std::string("</table>"));

        // As Qt's rich text reads the page: one table of the section's keys, a row each under the
        // header, the four columns each in its cell.
        QTextDocument page;
        page.setHtml(QString::fromStdString(text));
        const auto keys = settings::RigKeysOf(section.toStdString());
        const QTextTable *table = nullptr;
        for (QTextFrame *frame : page.rootFrame()->childFrames()) {
            const auto *found = qobject_cast<const QTextTable *>(frame);
            if (found && found->rows() > 1 && found->columns() > 0 &&
                cellText(*found, 1, 0) == keyNames(keys.front()))
                table = found;
        }
        QVERIFY(table);
        QCOMPARE(table->rows(), int(keys.size()) + 1);
        QCOMPARE(table->columns(), 4);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int row = int(i) + 1;
            QCOMPARE(cellText(*table, row, 0), keyNames(keys[i]));
            QCOMPARE(cellText(*table, row, 1), TranslateText(settings::AcceptedValues(keys[i])));
            QCOMPARE(cellText(*table, row, 3), TranslateText(platform::Text(keys[i].help)));
        }
    }
}

MORADEL_TEST_MAIN(TestKeyTables)
#include "TestKeyTables.moc"
