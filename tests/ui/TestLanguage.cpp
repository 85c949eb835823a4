// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's language: chosen from the user's languages, installed with Qt's own translation and
// the language's numbers.
#include "tests/ui/QtTestMain.h"
#include "ui/ErrorReport.h"
#include "ui/Help.h"
#include "ui/Language.h"
#include "ui/QtFileDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

using language::Language;

namespace {

// The texts a child process reports, one "key=value" a line: how the program's start chose.
constexpr const char *ChildClass = "TestLanguageChild";

// Runs in the child process that childReport starts. Each line goes to standard output as
// "key=value", and the 0 at the end matters: childReport drops the whole report on another exit
// code.
int reportLanguage(int, char **)
{
    // This has to come first: the number and the two translated texts below are read from whatever
    // language is installed at that moment.
    const Language chosen = language::InstallFromSystem();
    const auto say = [](const char *key, const QString &value) {
        std::printf("%s=%s\n", key, value.toUtf8().constData());
    };
    say("language", chosen == Language::English ? QStringLiteral("en") : QStringLiteral("it"));
    say("number", QLocale().toString(39.98, 'f', 2));
    // One text of the program and one of Qt. The program's source text is Italian and Qt's is
    // English, so an uninstalled translation would show as "Aggiornamenti..." in an English run or
    // as "Cancel" in an Italian one.
    say("about", QCoreApplication::translate("TForm1", "Aggiornamenti sul sito: "));
    say("cancel", QCoreApplication::translate("QPlatformTheme", "Cancel"));
    return 0;
}
// The initialiser registers the function while the executable's globals are set up, under the name
// that childReport passes as the first argument. The constant itself is never read, hence the
// attribute.
[[maybe_unused]] const bool childRegistered = uitest::registerTests(ChildClass, reportLanguage);

// Starts this same executable again with only the given "NAME=value" settings for the language and
// collects what reportLanguage prints. A child that times out or ends with an error gives an empty
// map, so the caller's first comparison fails on an empty value.
QMap<QString, QString> childReport(const QStringList &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The language variables of the machine running the test would otherwise decide the result.
    // The loop goes over a separate list of names, so removing from the environment inside it is
    // no problem.
    for (const QString &name : environment.keys()) {
        if (name == QLatin1String("LANGUAGE") || name == QLatin1String("LANG") ||
            name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    }
    // Only the first '=' separates: "LANG=en_US.UTF-8" sets LANG to "en_US.UTF-8", and a further
    // '=' would stay in the value.
    for (const QString &setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildClass)});
    QMap<QString, QString> report;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return report;
    // Pieces without '=' are passed over, among them the empty one after the last line break.
    // Values are not trimmed, because "Updates on the site: " ends in a space that the test
    // compares.
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
        if (line.contains(u'='))
            report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return report;
}

// Looks for the file in the folder this Qt installation names. The tests ask first, so that a
// missing package is reported as such and not as "Cancel" where "Annulla" was expected.
bool qtHasItalian()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_it.qm"));
}

// The texts of a standard file dialog's buttons, as QtFileDialog sets it up.
QStringList fileDialogButtons(QString *filter = nullptr)
{
    QWidget owner;
    QtFileDialog open(QtFileDialog::Kind::Open, &owner);
    open.setExamplesFolder(QString());
    QStringList texts;
    // The runner receives the dialog once it is set up and only reads it, so no window waits for a
    // user. It captures the local variables by reference, which holds because execute() below runs
    // it before they go.
    open.setRunner([&](QFileDialog &dialog) {
        if (filter)
            *filter = dialog.nameFilters().join(u'|');
        if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *button : box->buttons())
                texts << button->text();
        }
        return false;
    });
    open.execute();
    // The order of buttons in a QDialogButtonBox depends on the desktop's layout. Sorted, the list
    // is the same everywhere; '&' comes before the letters, so "&Open" stands before "Cancel".
    texts.sort();
    return texts;
}

} // namespace

// The choice is tested twice: chosen() gives language::Choose a list directly, while
// chosenAtStart() sends real environment variables through a child process. The other tests
// install a language in this process and read windows, dialogs and numbers back.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void chosen_data();
    void chosen();
    void chosenAtStart_data();
    void chosenAtStart();
    void windowTextsAndQtsOwn();
    void numbersFollowTheLanguage();
};

// The installed language belongs to the whole process, so the last test's choice would otherwise
// remain in force.
void TestLanguage::cleanupTestCase()
{
    language::Install(Language::Italian);
}

// The rows fix the rule: the first entry that is English or Italian in any regional form wins,
// other languages are passed over, and Italian is the answer when none fits. So "de-DE", "de",
// "en" gives English.
void TestLanguage::chosen_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<Language>("expected");
    const auto add = [](const char *name, QStringList languages, Language expected) {
        QTest::newRow(name) << languages << expected;
    };
    add("English", {"en-US", "en-Latn-US", "en"}, Language::English);
    add("British English", {"en-GB"}, Language::English);
    add("Italian", {"it-IT", "it"}, Language::Italian);
    add("Swiss Italian", {"it-CH"}, Language::Italian);
    add("German, then English", {"de-DE", "de", "en"}, Language::English);
    add("Italian before English", {"it", "en"}, Language::Italian);
    add("English before Italian", {"en", "it"}, Language::English);
    add("C", {"C"}, Language::Italian);
    add("French only", {"fr-FR", "fr"}, Language::Italian);
    add("nothing", {}, Language::Italian);
    add("not a language", {"xx-YY", "", "@"}, Language::Italian);
}

void TestLanguage::chosen()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(Language, expected);
    QCOMPARE(language::Choose(uiLanguages), expected);
}

// The program's start, from the variables a desktop or a shell sets: each row in a process of
// its own, which reads them once, as the program does.
void TestLanguage::chosenAtStart_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("expected");
    const auto add = [](const char *name, QStringList settings, const char *expected) {
        QTest::newRow(name) << settings << QString::fromLatin1(expected);
    };
    add("LANGUAGE=en", {"LANGUAGE=en"}, "en");
    add("LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, "en");
    // LANGUAGE holds a list separated by colons: "de" has no translation here, so the next entry,
    // "en", decides.
    add("LANGUAGE=de:en", {"LANGUAGE=de:en"}, "en");
    add("LANGUAGE=it:en", {"LANGUAGE=it:en"}, "it");
    add("LANGUAGE=pt_BR:en_GB", {"LANGUAGE=pt_BR:en_GB"}, "en");
    add("LC_ALL over LANG", {"LC_ALL=en_GB.UTF-8", "LANG=it_IT.UTF-8"}, "en");
    add("LC_MESSAGES over LANG", {"LC_MESSAGES=en_US.UTF-8", "LANG=it_IT.UTF-8"}, "en");
    add("LANGUAGE over LANG", {"LANGUAGE=it", "LANG=en_US.UTF-8"}, "it");
    add("LANG=it_IT.UTF-8", {"LANG=it_IT.UTF-8"}, "it");
    add("LANG=C", {"LANG=C"}, "it");
    add("LANG=POSIX", {"LANG=POSIX"}, "it");
    add("nothing set", {}, "it");
    add("LANG=fr_FR.UTF-8", {"LANG=fr_FR.UTF-8"}, "it");
    // LANGUAGE replaces LANG and is not joined with it. Its only entry is German, the English of
    // LANG is not consulted, and the result is the Italian fallback.
    add("LANGUAGE=de, LANG=en_US.UTF-8", {"LANGUAGE=de", "LANG=en_US.UTF-8"}, "it");
}

void TestLanguage::chosenAtStart()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, expected);
    const QMap<QString, QString> report = childReport(settings);
    QCOMPARE(report.value("language"), expected);
    const bool english = expected == QLatin1String("en");
    QCOMPARE(report.value("number"), english ? QString("39.98") : QString("39,98"));
    QCOMPARE(report.value("about"),
             english ? QString("Updates on the site: ") : QString("Aggiornamenti sul sito: "));
    // Asked only after the checks that do not need Qt's file, and only for Italian rows: "Cancel"
    // is Qt's source text and needs no translation.
    if (!english && !qtHasItalian())
        QFAIL("Qt's Italian translation is missing: install qt6-translations-l10n");
    QCOMPARE(report.value("cancel"), english ? QString("Cancel") : QString("Annulla"));
}

// The About window and the sequence dialogs in either language, Qt's buttons with them; the
// Italian texts are the sources themselves.
void TestLanguage::windowTextsAndQtsOwn()
{
    if (!qtHasItalian())
        QFAIL("Qt's Italian translation is missing: install qt6-translations-l10n");
    ErrorReport report;
    // Indexed by int(language), so the two enumerators have to be 0 and 1. Both lists are filled
    // in the same order of labels, which lets the loop at the end compare them index by index.
    QList<QRect> shown[2]; // where the labels lie, in each language
    // Builds a new About window on each call, after the language has been installed, and returns
    // its title followed by the labels in the order of the names below. The expected lists follow
    // that order.
    const auto labels = [&report, &shown](Language language) {
        TForm1 form(report);
        QStringList texts{form.windowTitle()};
        for (const char *name :
             {"Label1", "Label9", "Label3", "Label6", "Label7", "Label4", "Label2"}) {
            const QLabel *label = form.findChild<QLabel *>(QLatin1String(name));
            texts << label->text();
            shown[int(language)] << label->geometry();
        }
        return texts;
    };

    QCOMPARE(language::Install(Language::English), Language::English);
    QCOMPARE(language::Current(), Language::English);
    QCOMPARE(labels(Language::English),
             (QStringList{"About", "Moradel v" MORADEL_VERSION, "© 2026 Moradel Project",
                          "I/O port access: tavrenio driver",
                          "Updates on the site: ", "moradel.example.org",
                          "For the interface circuit, I recommend ", "LPT circuits"}));
    QString filter;
    QCOMPARE(fileDialogButtons(&filter), (QStringList{"&Open", "Cancel"}));
    QCOMPARE(filter, QString("Text files (*.txt)"));

    // Going back in the same process shows that installing Italian also takes the English texts
    // away again, from the program's windows and from Qt's buttons.
    QCOMPARE(language::Install(Language::Italian), Language::Italian);
    QCOMPARE(language::Current(), Language::Italian);
    QCOMPARE(labels(Language::Italian),
             (QStringList{"About", "Moradel v" MORADEL_VERSION, "© 2026 Progetto Moradel",
                          "Accesso alla porta I/O: driver tavrenio",
                          "Aggiornamenti sul sito: ", "moradel.example.org",
                          "Per il circuito di interfaccia consiglio il sito di ", "Circuiti LPT"}));
    QCOMPARE(fileDialogButtons(&filter), (QStringList{"&Apri", "Annulla"}));
    QCOMPARE(filter, QString("File di testo (*.txt)"));

    // A label grows to its text: in English none lies wider than in Italian.
    for (qsizetype i = 0; i < shown[0].size(); ++i)
        QVERIFY2(shown[0][i].contains(shown[1][i]), qPrintable(QString::number(i)));
}

void TestLanguage::numbersFollowTheLanguage()
{
    language::Install(Language::English);
    QCOMPARE(QLocale().toString(39.98, 'f', 2), QString("39.98"));
    // The number alone would not tell en_US from other locales that write 39.98, so the name is
    // compared too.
    QCOMPARE(QLocale().name(), QString("en_US"));
    language::Install(Language::Italian);
    QCOMPARE(QLocale().toString(39.98, 'f', 2), QString("39,98"));
    QCOMPARE(QLocale().name(), QString("it_IT"));
}

MORADEL_TEST_MAIN(TestLanguage)
#include "TestLanguage.moc"
