// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/MemoFile.h"
#include "motion/SequenceFile.h"
#include "tests/sim/SimPanel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using motion::MemoBackground;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The editor's part of the window.
struct EditorState
{
    std::string memo;
    bool readOnly;
    MemoBackground background;
    bool clearAll;
    // One flag for two buttons, Avvia and Ferma, since editorOf checks that they are enabled or
    // disabled together.
    bool avviaAndFerma;
    bool ripetiTicked;
    bool ripetiEnabled;
    bool operator==(const EditorState &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorState; without it a failed comparison would print the struct as raw bytes.
void PrintTo(const EditorState &s, std::ostream *out)
{
    *out << "memo \"" << s.memo << "\" readOnly " << s.readOnly << " background "
         << (s.background == MemoBackground::Window ? "window" : "inactive caption text")
         << " Clear all " << s.clearAll << " Avvia/Ferma " << s.avviaAndFerma << " Ripeti "
         << s.ripetiTicked << "/" << s.ripetiEnabled;
}

// Reads the controls into one value, so that a test compares the whole editor at once and an
// unexpected change in any of them shows up.
EditorState editorOf(const sim::SimPanel &p)
{
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning EditorState can't do.
    EXPECT_EQ(p.BitBtn7.enabled(), p.BitBtn8.enabled());
    // The values go in by position, in the order of the struct's members. Two bools swapped here
    // or there would still compile.
    return {p.Memo1.text(),      p.Memo1.readOnly(),    p.Memo1.background(), p.BitBtn4.enabled(),
            p.BitBtn7.enabled(), p.CheckBox3.checked(), p.CheckBox3.enabled()};
}

constexpr auto Window = MemoBackground::Window;
constexpr auto Editing = MemoBackground::InactiveCaptionText;

// A panel in a folder of its own, with two sequence files in it.
class Editor : public testing::Test
{
protected:
    // By the time this body runs, `previous` holds the old working directory, because its
    // initializer runs first. The panel too is built before the change of folder.
    Editor()
    {
        std::filesystem::current_path(folder.path());
        // One file breaks its lines with LF and the other with CR, so each load also shows the
        // conversion to CR LF in the memo.
        support::writeFile(folder.file("a.txt"), "STOP 1000\nSTART 3000 20\n");
        support::writeFile(folder.file("b.txt"), "INVERTI\rSTOP 5");
    }
    // The body runs before the members are destroyed, so the process has left the folder when
    // TempDir goes.
    ~Editor() override { std::filesystem::current_path(previous); }

    support::TempDir folder;
    std::filesystem::path previous = std::filesystem::current_path();
    sim::SimPanel p;
};

} // namespace

// All the steps act on one panel in order, so each expected state builds on the steps before it.
// Inserting or moving a step can change the states after it.
TEST_F(Editor, StatesAfterEachCommand)
{
    const std::string a = "STOP 1000\r\nSTART 3000 20\r\n", b = "INVERTI\r\nSTOP 5";
    // Makes a command that queues the dialog's answer before the click that opens it. No value
    // stands for a cancelled dialog.
    const auto load = [this](std::optional<std::string> answer) {
        return [this, answer](sim::SimPanel &q) {
            q.OpenDialog1.answers.push_back(answer ? std::optional(folder.file(*answer))
                                                   : std::nullopt);
            q.loop.click(q.BitBtn5);
        };
    };
    // The states pin some less obvious rules: Load unticks Ripeti even when its dialog is
    // cancelled; ticking Edit mod disables Avvia/Ferma, a load in edit mode enables them again,
    // and Clear all disables them; unticking Edit mod enables them even for an empty memo.
    const struct
    {
        const char *after;
        std::function<void(sim::SimPanel &)> command;
        EditorState state;
    } steps[] = {
        {"window created", nullptr, {"\r\n", true, Window, false, false, false, true}},
        {"Ripeti ciclo ticked",
         [](sim::SimPanel &q) { q.loop.tick(q.CheckBox3); },
         {"\r\n", true, Window, false, false, true, true}},
        {"Load, file loaded", load("a.txt"), {a, true, Window, false, true, false, true}},
        {"Ripeti ciclo ticked again",
         [](sim::SimPanel &q) { q.loop.tick(q.CheckBox3); },
         {a, true, Window, false, true, true, true}},
        {"Load, dialog cancelled", load(std::nullopt), {a, true, Window, false, true, false, true}},
        {"Edit mod ticked",
         [](sim::SimPanel &q) { q.loop.tick(q.CheckBox4); },
         {a, false, Editing, true, false, false, false}},
        {"Load in edit mode", load("b.txt"), {b, false, Editing, true, true, false, false}},
        {"Salva",
         [this](sim::SimPanel &q) {
             q.SaveDialog1.answers.push_back(folder.file("saved"));
             q.loop.click(q.BitBtn9);
         },
         {b, false, Editing, true, true, false, false}},
        {"Clear all",
         [](sim::SimPanel &q) { q.loop.click(q.BitBtn4); },
         {"", false, Editing, true, false, false, false}},
        {"Load cancelled in edit mode",
         load(std::nullopt),
         {"", false, Editing, true, false, false, false}},
        {"Edit mod unticked, the memo empty",
         [](sim::SimPanel &q) { q.loop.untick(q.CheckBox4); },
         {"", true, Window, false, true, false, true}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.after);
        // The first row has a null command, which makes an empty std::function; calling it would
        // throw.
        if (step.command)
            step.command(p);
        EXPECT_EQ(editorOf(p), step.state);
    }
    EXPECT_THAT(p.loop.errors, IsEmpty());
    // Saved byte for byte, under the name as typed: no extension added.
    EXPECT_EQ(support::readFile(folder.file("saved")), b);
    // What each of the four Load clicks found in the dialog: nothing at first, then the last file
    // chosen. A cancelled dialog keeps that name, and the save in between doesn't replace it.
    EXPECT_THAT(p.OpenDialog1.startedWith,
                ElementsAre("", folder.file("a.txt"), folder.file("a.txt"), folder.file("b.txt")));
}

TEST_F(Editor, FailuresLeaveTheMemoAsItWas)
{
    // Just enough for ten.txt, 6 + 2 + 2 characters. In grows.txt each LF becomes two characters,
    // which makes 6 + 2 + 1 + 2 = 11, one too many.
    p.Memo1.capacityCharacters = 10;
    support::writeFile(folder.file("ten.txt"), "STOP 5\r\nab");
    // Eight bytes on disk, ten characters once each LF is a line break.
    support::writeFile(folder.file("grows.txt"), "STOP 5\nx\n");
    // A folder already has this name, so the save can't create its file.
    std::filesystem::create_directory(folder.file("folder.txt"));
    // Ticked before the first row, whose expected state has it unticked: a load that fails still
    // clears Ripeti.
    p.loop.tick(p.CheckBox3);

    const struct
    {
        const char *name;
        // Pointers to members let one loop drive both Load and Salva: the dialog that gets the
        // answer and the button that opens it.
        sim::FakeFileDialog sim::SimPanel::*dialog;
        sim::FakeButton sim::SimPanel::*button;
        const char *file;
        std::string error; // the start of the message
    } rows[] = {
        {"missing file", &sim::SimPanel::OpenDialog1, &sim::SimPanel::BitBtn5, "missing.txt",
         "Cannot open file \"" + folder.file("missing.txt") + "\". No such file or directory"},
        {"more than the memo holds", &sim::SimPanel::OpenDialog1, &sim::SimPanel::BitBtn5,
         "grows.txt", "Text exceeds memo capacity"},
        {"a folder to save to", &sim::SimPanel::SaveDialog1, &sim::SimPanel::BitBtn9, "folder.txt",
         "Cannot create file \"" + folder.file("folder.txt") + "\". "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that the single error expected below is this row's own.
        p.loop.errors.clear();
        (p.*row.dialog).answers.push_back(folder.file(row.file));
        p.loop.click(p.*row.button);
        // Fatal, because the next line reads errors[0].
        ASSERT_EQ(p.loop.errors.size(), 1u);
        EXPECT_EQ(p.loop.errors[0].substr(0, row.error.size()), row.error);
        // The memo is still the new window's single line break, after the failed save as well as
        // the failed loads.
        EXPECT_EQ(editorOf(p), (EditorState{"\r\n", true, Window, false, false, false, true}));
    }

    // Exactly the capacity loads.
    p.OpenDialog1.answers.push_back(folder.file("ten.txt"));
    p.loop.errors.clear();
    p.loop.click(p.BitBtn5);
    EXPECT_THAT(p.loop.errors, IsEmpty());
    EXPECT_EQ(p.Memo1.text(), "STOP 5\r\nab");
}

TEST(MemoFile, TextBeyondTheMemosCapacityIsRefusedWhateverTheFilesSize)
{
    support::TempDir dir;
    const std::size_t capacity = motion::MemoCapacity;
    // The LF grows to CR LF, so capacity - 2 letters fill the memo exactly and the capacity - 1 of
    // over.txt pass it by one.
    support::writeFile(dir.file("full.txt"), std::string(capacity - 2, 'x') + "\n");
    support::writeFile(dir.file("over.txt"), std::string(capacity - 1, 'x') + "\n");
    support::writeFile(dir.file("huge.txt"), "");
    // One byte over the limit at which LoadSequenceFile itself refuses with EFOpenError. Loading
    // into a memo has to report the capacity error instead.
    std::filesystem::resize_file(dir.file("huge.txt"), motion::MaxSequenceFileBytes + 1);

    sim::FakeMemo memo("STOP 5\r\n");
    motion::LoadMemoFromFile(memo, dir.file("full.txt"));
    EXPECT_EQ(memo.text().size(), capacity);
    for (const char *name : {"over.txt", "huge.txt"}) {
        SCOPED_TRACE(name);
        // Set again for each file, since full.txt has replaced the text and a refused load must
        // leave this one.
        memo.setText("STOP 5\r\n");
        try {
            motion::LoadMemoFromFile(memo, dir.file(name));
            ADD_FAILURE() << "loaded";
        } catch (const motion::EMemoCapacity &error) {
            EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
        }
        EXPECT_EQ(memo.text(), "STOP 5\r\n");
    }
}
