// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a screen reader meets it: every field, button, box and the slider named as
// the accessibility tree gives it (what Orca reads over AT-SPI), in both languages, and the
// keyboard walking them in the design's order.
#include "platform/test/TestHost.h"
#include "port/tavrenio.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Language.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using language::Language;

namespace {

// What a screen reader says a control is called.
QString accessibleName(QWidget *widget)
{
    // Qt gives no interface for some objects. The empty name then fails the comparison instead of
    // crashing the test.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Drops each mark and goes on after the character it stood before, so a doubled one leaves a real
// ampersand: "&File" becomes "File" and "A && B" becomes "A & B". An ampersand at the very end
// marks nothing and stays.
QString withoutMnemonic(QString text)
{
    for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'&', at + 1))
        text.remove(at, 1);
    return text;
}

} // namespace

// Qt Test calls init and cleanup around every test row, so each one gets its own host, folder and
// window. Each test calls start itself, as the language may come from its row.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyControlHasItsName_data();
    void everyControlHasItsName();
    void tabWalksTheNamedControlsInTheDesignsOrder();

private:
    void start(Language language);

    std::unique_ptr<platform::test::TestHost> m_host;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TMain> m_main;
    // Tells cleanup whether initialization was reached, since start can stop before it.
    bool m_started = false;
};

void TestAccessibility::init()
{
    m_host = std::make_unique<platform::test::TestHost>();
    m_program = std::make_unique<QTemporaryDir>();
    // The program's path points into a fresh folder, so no row finds files that another one left
    // beside the program.
    m_host->modulePath = m_program->filePath("moradel").toStdString();
}

void TestAccessibility::cleanup()
{
    // The window goes first because it was built on the host, then the port layer is closed, and
    // the host that both were given goes last.
    m_main.reset();
    if (m_started)
        tavrenio::finalization();
    m_started = false;
    m_program.reset();
    m_host.reset();
}

void TestAccessibility::cleanupTestCase()
{
    language::Install(Language::Italian);
}

void TestAccessibility::start(Language language)
{
    QCOMPARE(language::Install(language), language);
    tavrenio::initialization(*m_host);
    // Set at once after initialization, so that cleanup closes the port layer even if the window
    // below fails to appear.
    m_started = true;
    m_main = std::make_unique<TMain>(*m_host, TMain::DriverNotes{});
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

// Both rows have the same twelve object names. The keys serve twice: as the full list of fields
// the window may show, and to find each widget whose name is compared.
void TestAccessibility::everyControlHasItsName_data()
{
    using Names = std::map<QString, QString>;
    QTest::addColumn<Language>("language");
    QTest::addColumn<Names>("names");
    // The fields, the memo and the slider, each by the label beside it; buttons and boxes by
    // their own texts, checked below.
    QTest::newRow("Italian") << Language::Italian
                             << Names{{"ePort", "Indirizzo porta"},
                                      {"Edit1", "Sequenza passi in esadecimale, fase 1"},
                                      {"Edit2", "Sequenza passi in esadecimale, fase 2"},
                                      {"Edit3", "Sequenza passi in esadecimale, fase 3"},
                                      {"Edit4", "Sequenza passi in esadecimale, fase 4"},
                                      {"Edit5", "Tempo ritardo"},
                                      {"Edit6", "Tempo di ritardo a Vmax"},
                                      {"Edit7", "Tempo di ritardo corrente"},
                                      {"Edit8", "N° passi"},
                                      {"Edit9", "Passo corrente"},
                                      {"Memo1", "Sequenza istruzioni"},
                                      {"TrackBar1", "Velocità, da Vmin a Vmax"}};
    QTest::newRow("English") << Language::English
                             << Names{{"ePort", "Port address"},
                                      {"Edit1", "Step pattern in hexadecimal, phase 1"},
                                      {"Edit2", "Step pattern in hexadecimal, phase 2"},
                                      {"Edit3", "Step pattern in hexadecimal, phase 3"},
                                      {"Edit4", "Step pattern in hexadecimal, phase 4"},
                                      {"Edit5", "Step delay"},
                                      {"Edit6", "Delay at Vmax"},
                                      {"Edit7", "Current delay"},
                                      {"Edit8", "Steps"},
                                      {"Edit9", "Current step"},
                                      {"Memo1", "Instructions"},
                                      {"TrackBar1", "Speed, from Vmin to Vmax"}};
}

void TestAccessibility::everyControlHasItsName()
{
    using Names = std::map<QString, QString>;
    QFETCH(Language, language);
    QFETCH(Names, names);
    start(language);

    // Gathers the fields from the window itself, so a field added without an entry in the table
    // fails the test, as does one that was removed or hidden.
    QStringList editable;
    for (QWidget *widget : m_main->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLineEdit *>(widget) ||
                           qobject_cast<QPlainTextEdit *>(widget) ||
                           qobject_cast<QSlider *>(widget);
        // isVisibleTo asks whether the widget would show with the main window, so fields hidden on
        // purpose are left out.
        if (field && widget->isVisibleTo(m_main.get()))
            editable << widget->objectName();
    }
    // findChildren follows the object tree, so both lists are sorted to make the comparison
    // independent of creation order.
    editable.sort();
    QStringList expected;
    for (const auto &[name, text] : names)
        expected << name;
    expected.sort();
    QCOMPARE(editable, expected);

    for (const auto &[name, text] : names) {
        auto *widget = m_main->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(accessibleName(widget), text);
    }

    // The buttons and check boxes: their texts, without the Alt key's mark.
    int buttons = 0;
    for (QAbstractButton *button : m_main->findChildren<QAbstractButton *>()) {
        // Hidden buttons cannot be reached by a user and would also upset the count below.
        if (!button->isVisibleTo(m_main.get()))
            continue;
        ++buttons;
        // Checked apart from the name, because an empty text and an empty name would be equal and
        // pass the next comparison.
        QVERIFY2(!button->text().trimmed().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(accessibleName(button), withoutMnemonic(button->text()));
    }
    // The design's 17, and the status bar's settings button.
    QCOMPARE(buttons, 18);
}

// Tab reaches every enabled control, each with a name, in the design's order.
void TestAccessibility::tabWalksTheNamedControlsInTheDesignsOrder()
{
    start(Language::Italian);
    QStringList walk;
    QWidget *first = m_main->findChild<QWidget *>("ePort");
    QWidget *w = first;
    do {
        // The focus chain also holds labels, containers and disabled controls, which Tab skips.
        // The policy is a set of bits, so StrongFocus passes this test too, as it contains
        // TabFocus.
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(m_main.get())) {
            walk << w->objectName();
            QVERIFY2(!accessibleName(w).trimmed().isEmpty(), qPrintable(w->objectName()));
        }
        // The chain is a ring, so the walk ends on coming back to ePort. The limit of 100 stops it
        // if the ring closes without passing there and keeps adding controls.
        w = w->nextInFocusChain();
    } while (w != first && walk.size() < 100);
    // Order matters here, so nothing is sorted. Edit9 has a name in the table above but is not one
    // of these 24 stops.
    QCOMPARE(walk, (QStringList{"ePort",     "Edit1",     "Edit2",     "Edit3",     "Edit4",
                                "Edit5",     "TrackBar1", "CheckBox1", "CheckBox2", "BitBtn3",
                                "Edit6",     "Edit7",     "Button2",   "Button3",   "Button4",
                                "Edit8",     "BitBtn6",   "BitBtn2",   "Button1",   "BitBtn5",
                                "CheckBox3", "CheckBox4", "Memo1",     "BitBtn9"}));
}

// Registers the class under its own name before main runs. The shared main then starts it when
// that name is the first argument.
MORADEL_TEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
