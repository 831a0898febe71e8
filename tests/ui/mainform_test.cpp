// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window, driven through its actions (by object name) with dialogs answered by
// hooks: enabling per work state, the document lifecycle with every question, titles,
// failures that reach the last-resort display, the rows' state pictures and colours, the
// counters, the fields, the list's keys and the end of the program on request.
#include "core/hashvalue.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {

// The program's own text as Qt shows it.
QString T(const char* utf8) {
    // Passes the literal through Ansi and back through Utf8, so an expected text meets the same
    // pair of conversions as the program's own texts before Qt compares it.
    return QString::fromStdString(Utf8(Ansi(utf8)));
}

// The caption the tests expect: the program's title alone, or the title, two spaces and a name.
// Tests pass only the file's name: after saving to Path("first.vrf"), the caption is expected to
// equal Title("first.vrf"), which ends in first.vrf without the directory.
std::string Title(const std::string& fileName = {}) {
    std::string title = "Контроль целостности файлов";
    if (!fileName.empty())
        title += "  " + fileName;
    return title;
}

// Every test gets a fresh window. Dir, Picks, Answers, Requests, Dialogs and Failures, which the
// helpers below fill or read, are inherited from MainWindowTest.
class MainFormTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Built after the base SetUp, so the window uses Options as that step left them. Tests
        // that change Options afterwards replace Form themselves.
        Form = std::make_unique<TMainForm>(Options);
    }

    QAction* Action(const char* name) {
        auto* action = Form->findChild<QAction*>(name);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
        // void. A missing action is reported by its name, and null is returned.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // The caption, apart from the place of the unsaved-changes mark.
    std::string WindowTitle() const {
        // windowTitle() still holds Qt's [*] placeholders. A doubled [*][*] is parked as \x01
        // while lone placeholders are dropped, then turned back into one [*]. Example: "A[*]
        // B[*][*]" becomes "A B[*]".
        return Form->windowTitle()
            .replace(QStringLiteral("[*][*]"), QStringLiteral("\x01"))
            .remove(QStringLiteral("[*]"))
            .replace(QStringLiteral("\x01"), QStringLiteral("[*]"))
            .toStdString();
    }
    // Joins the name to the test's temporary directory; Path("mine.vrf") is Dir / "mine.vrf" as a
    // string.
    std::string Path(const std::string& name) const { return Dir / name; }
    // Queues the answer for a later file dialog: one chosen path. Cancel below queues an empty
    // choice, which stands for a cancelled dialog.
    void Pick(const std::string& path) { Picks.push_back({QString::fromStdString(path)}); }
    void Cancel() { Picks.push_back({}); }
    // Dialogs records every message dialog shown since it was last cleared, so these lists grow
    // across commands. Tests clear Dialogs or compare against the size they saw before.
    std::vector<std::string> Questions() const {
        std::vector<std::string> texts;
        for (const auto& dialog : Dialogs)
            if (dialog.Kind == TMsgForm::Query)
                texts.push_back(dialog.Text);
        return texts;
    }
    // The same filter for error messages. The damaged-file and field tests read it by its first
    // entry's prefix or by its last entry.
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const auto& dialog : Dialogs)
            if (dialog.Kind == TMsgForm::Error)
                texts.push_back(dialog.Text);
        return texts;
    }

    // A new list with these entries, as the commands that add files leave it.
    void NewListWith(std::initializer_list<const char*> names, bool modified = true) {
        // Create asks the save question first when the current list is modified, which is why
        // NamedModifiedList clears Modified before calling this.
        Trigger("CreateAction");
        for (const char* name : names)
            Access(*Form).ListModel().AppendItem(Item(name));
        // The counters are refreshed once the rows are in, as the adding commands would leave
        // them.
        Access(*Form).UpdateCounters();
        // Modified is set last, to the value the caller asks for; false models a list that was
        // just saved or opened.
        Access(*Form).Document().Modified = modified;
    }
    // A saved, named list with one entry, modified afterwards.
    void NamedModifiedList(const std::string& fileName) {
        // Cleared first so the Create inside NewListWith asks no save question, which would take
        // an answer queued for the test.
        Access(*Form).Document().Modified = false;
        // Removed so that this save creates the file and the ASSERT below proves it.
        std::filesystem::remove(Path(fileName));
        NewListWith({"/a"});
        Pick(Path(fileName));
        // The list is unnamed, so Save opens the save dialog and takes the queued path.
        Trigger("SaveAction");
        ASSERT_TRUE(std::filesystem::exists(Path(fileName)));
        // The unsaved change: a second entry, with Modified set by hand.
        Access(*Form).ListModel().AppendItem(Item("/b"));
        Access(*Form).Document().Modified = true;
        // Only the setup's save dialog is forgotten, so tests count their own requests from zero.
        // Dialogs is left for the caller to clear.
        Requests.clear();
    }
    // Writes a verification file of the current format.
    void WriteVrf(const std::string& fileName, std::initializer_list<const char*> names,
                  const std::string& description = "") {
        // Written directly through TVerItemList rather than the window, so a later Open reads a
        // file the window never touched. An ASSERT here ends only this helper, and its failure
        // stays recorded.
        TVerItemList list(Options.ProgramDir);
        list.Description = description;
        for (const char* name : names)
            list.AddItem(Item(name));
        ASSERT_TRUE(list.Write(Path(fileName)));
    }
};

// ---- Work states ------------------------------------------------------------------------------

TEST_F(MainFormTest, StartsWithNoListAndOnlyTheDocumentCommands) {
    EXPECT_EQ(Access(*Form).State(), TWorkState::NoList);
    EXPECT_EQ(WindowTitle(), Title());
    EXPECT_TRUE(Access(*Form).Document().FileName.empty());
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_FALSE(Child<QListView>("ListLB")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("DirEdt")->isEnabled());
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text(), T("Файлов: 0"));
    EXPECT_TRUE(Child<QProgressBar>("Gauge")->isHidden());
    // Timer is the one the end-of-program test starts; it is not running when the window opens.
    EXPECT_TRUE(Child<QTimer>("Timer")->objectName() == "Timer" &&
                !Child<QTimer>("Timer")->isActive());
}

TEST_F(MainFormTest, EnablingFollowsTheWorkStateAndTheEntries) {
    // Three groups, one rule each: enabled in NoList or Ready; enabled only in Ready; enabled only
    // in Ready with at least one entry.
    const std::vector<const char*> readyOrNoList = {"CreateAction", "OpenAction", "ExitAction",
                                                    "HelpAction"};
    const std::vector<const char*> readyOnly = {"CloseAction",   "SaveAction",    "SaveAsAction",
                                                "ImportAction",  "ExportAction",  "PrintAction",
                                                "AddFileAction", "SignListAction"};
    const std::vector<const char*> listCommands = {
        "DeleteFileAction", "ClearAction", "FindAction",     "CalcAction",
        "CalcAllAction",    "CheckAction", "CheckAllAction", "FindNewFilesAction"};
    QWidget* const controls[] = {Child<QListView>("ListLB"),       Child<QLineEdit>("DirEdt"),
                                 Child<QLabel>("BaseLbl"),         Child<QLineEdit>("DescrEdt"),
                                 Child<QLabel>("UserLbl"),         Child<QLabel>("DateLbl"),
                                 Child<QLabel>("CreationDateLbl"), Child<QLabel>("FileCountLbl"),
                                 Child<QLabel>("CheckedCountLbl"), Child<QLabel>("ErrorCountLbl")};

    // Run with no entries and with two entries, since only the list commands depend on the count.
    for (const int entries : {0, 2}) {
        // Ready first: the previous round ends in Busy, where Create is disabled and would not
        // make a new list.
        Access(*Form).SetWorkState(TWorkState::Ready);
        Trigger("CreateAction");
        for (int i = 0; i < entries; ++i)
            Access(*Form).ListModel().AppendItem(Item("/f" + std::to_string(i)));
        for (const TWorkState state :
             {TWorkState::NoList, TWorkState::Ready, TWorkState::Running, TWorkState::Busy}) {
            SCOPED_TRACE("state " + std::to_string(static_cast<int>(state)) + ", entries " +
                         std::to_string(entries));
            // Reset before each state, so the check below shows what entering this state does to
            // the request, not what the last state left.
            Access(*Form).SetBreakRequested(false);
            Access(*Form).SetWorkState(state);
            for (const char* name : readyOrNoList)
                EXPECT_EQ(Action(name)->isEnabled(),
                          state == TWorkState::NoList || state == TWorkState::Ready)
                    << name;
            for (const char* name : readyOnly)
                EXPECT_EQ(Action(name)->isEnabled(), state == TWorkState::Ready) << name;
            for (const char* name : listCommands)
                EXPECT_EQ(Action(name)->isEnabled(), state == TWorkState::Ready && entries > 0)
                    << name;
            // About stays enabled in all four states.
            EXPECT_TRUE(Action("AboutAction")->isEnabled());
            for (QWidget* control : controls)
                EXPECT_EQ(control->isEnabled(), state == TWorkState::Ready)
                    << control->objectName().toStdString();
            // Break and Exit take turns: Break shows only while Running, and Exit shows in every
            // other state.
            EXPECT_EQ(Child<QToolButton>("BreakBtn")->isHidden(), state != TWorkState::Running);
            EXPECT_EQ(Child<QToolButton>("ExitBtn")->isHidden(), state == TWorkState::Running);
            // Entering 2 clears the break request, 3 leaves it, 0 and 1 set it.
            EXPECT_EQ(Access(*Form).BreakRequested(),
                      state != TWorkState::Running && state != TWorkState::Busy);
            // The tool buttons go with their actions.
            auto* calcAll = Form->findChild<QToolButton*>("RxSpeedButton8");
            ASSERT_NE(calcAll, nullptr);
            EXPECT_EQ(calcAll->isEnabled(), Action("CalcAllAction")->isEnabled());
        }
    }
}

TEST_F(MainFormTest, DisabledCommandsDoNothingAndBreakSetsTheRequest) {
    // Unmodified, so no save question could arise even if a command went through.
    NewListWith({"/a"}, false);
    Access(*Form).SetWorkState(TWorkState::Busy);
    // Both commands are disabled while Busy; the single row and the unchanged state show that
    // neither ran.
    Trigger("CreateAction");
    Trigger("CloseAction");
    EXPECT_EQ(Access(*Form).ListModel().rowCount(), 1);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Busy);

    // Entering Running clears the request, so the click is what sets it.
    Access(*Form).SetWorkState(TWorkState::Running);
    EXPECT_FALSE(Access(*Form).BreakRequested());
    Child<QToolButton>("BreakBtn")->click();
    EXPECT_TRUE(Access(*Form).BreakRequested());

    // Esc anywhere in the window, pressed or released.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // Running is entered again each round, so the request is cleared before each key type.
        Access(*Form).SetWorkState(TWorkState::Running);
        QKeyEvent escape(type, Qt::Key_Escape, Qt::NoModifier);
        // Sent to the description field rather than the list, to show that the key is caught for
        // the whole window.
        QApplication::sendEvent(Child<QLineEdit>("DescrEdt"), &escape);
        EXPECT_TRUE(Access(*Form).BreakRequested());
    }
}

// ---- Document lifecycle ------------------------------------------------------------------------

TEST_F(MainFormTest, CreateThenSaveAsksForANameOnceAndTitlesTheWindow) {
    NewListWith({"/a", "/b"});
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_EQ(WindowTitle(), Title());

    Pick(Path("first.vrf"));
    Trigger("SaveAction");
    // The first save of an unnamed list opens exactly one save dialog; its kind, title, suffix and
    // filter are checked below.
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TFileDialogRequest::SaveFile);
    EXPECT_EQ(Requests[0].Title, T("Сохранить "));
    EXPECT_EQ(Requests[0].DefaultSuffix, "vrf");
    // The raw filter goes through QtNameFilter, whose conversion the last test in this file
    // traces.
    EXPECT_EQ(QtNameFilter(Requests[0].Filter), T("Файлы верификации *.vrf (*.vrf)"));
    // The caption shows the file's name only, while FileName keeps the full path.
    EXPECT_EQ(WindowTitle(), Title("first.vrf"));
    EXPECT_EQ(Access(*Form).Document().FileName, Path("first.vrf"));
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_TRUE(Questions().empty());
    // Read back with a separate list, to check that both entries reached the file.
    TVerItemList back(Options.ProgramDir);
    ASSERT_TRUE(back.Read(Path("first.vrf")));
    EXPECT_EQ(back.Count(), 2);

    // A named list is written again without a question, also when unmodified.
    std::filesystem::remove(Path("first.vrf"));
    // The file was removed just before, so its return proves a second write. The request count
    // staying at one shows that no dialog opened.
    Trigger("SaveAction");
    EXPECT_TRUE(std::filesystem::exists(Path("first.vrf")));
    EXPECT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Questions().empty());
}

TEST_F(MainFormTest, SaveAsOntoAnExistingFileAsksToOverwrite) {
    // Each round starts again from a modified list saved as mine.vrf.
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "Yes" : "No");
        NamedModifiedList("mine.vrf");
        {
            // Foreign bytes; whether they survive shows whether the file was overwritten.
            std::ofstream other(Path("other.vrf"), std::ios::binary | std::ios::trunc);
            other << "someone else's";
        }
        Dialogs.clear();
        Pick(Path("other.vrf"));
        // Answers holds the replies to queued questions: true is Yes, false is No.
        Answers.push_back(overwrite);
        Trigger("SaveAsAction");
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Title, T("Сохранить файл верификации как ..."));
        ASSERT_EQ(Questions().size(), 1u);
        EXPECT_EQ(Questions()[0], "Файл " + Path("other.vrf") + " существует. Переписать?");
        // On No, nothing is written and the list keeps its old name and its unsaved change. On
        // Yes, the list is saved under other.vrf and is unmodified.
        const std::string expectedName = overwrite ? "other.vrf" : "mine.vrf";
        EXPECT_EQ(Access(*Form).Document().FileName, Path(expectedName));
        EXPECT_EQ(WindowTitle(), Title(expectedName));
        EXPECT_EQ(Access(*Form).Document().Modified, !overwrite);
        EXPECT_EQ(ReadAll(Path("other.vrf")) == "someone else's", !overwrite);
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    }
}

TEST_F(MainFormTest, CancelledSaveDialogWritesNothing) {
    NewListWith({"/a"});
    Cancel();
    Trigger("SaveAction");
    EXPECT_TRUE(Access(*Form).Document().FileName.empty());
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.path()));
}

// Create, Open, Close and closing the window on a modified, named list: the save question
// with Yes and No, and what each command does afterwards.
TEST_F(MainFormTest, ModifiedListIsOfferedForSavingBeforeItIsDiscarded) {
    WriteVrf("next.vrf", {"/n1", "/n2", "/n3"});
    // One row per command and reply. State, Name, Rows and MayClose are what the window must show
    // afterwards.
    struct Case {
        const char* Command; // an action, or "close" for closing the window
        bool Yes;
        bool OpenPick; // Open only: a file is chosen (else the dialog is cancelled)
        TWorkState State;
        const char* Name; // file of the list afterwards ("" unnamed)
        int Rows;
        bool MayClose;
    };
    // Three examples. Open with No and a pick discards the change and shows next.vrf's three rows.
    // Open with Yes and a cancelled pick saves mine.vrf and keeps its two rows. Closing with Yes
    // saves and leaves the window Busy with the list still shown.
    const Case cases[] = {
        {"CreateAction", false, false, TWorkState::Ready, "", 0, true},
        {"CreateAction", true, false, TWorkState::Ready, "", 0, true},
        {"OpenAction", false, true, TWorkState::Ready, "next.vrf", 3, true},
        {"OpenAction", true, false, TWorkState::Ready, "mine.vrf", 2, true},
        {"CloseAction", false, false, TWorkState::NoList, "", 0, true},
        {"CloseAction", true, false, TWorkState::NoList, "", 0, true},
        {"close", false, false, TWorkState::Ready, "mine.vrf", 2, true},
        {"close", true, false, TWorkState::Busy, "mine.vrf", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + (c.Yes ? " Yes" : " No"));
        NamedModifiedList("mine.vrf");
        // Removed after the setup save, so the file's presence after the command shows whether Yes
        // wrote it.
        std::filesystem::remove(Path("mine.vrf"));
        Dialogs.clear();
        // One reply for the save question. Open also needs a file dialog answer, which is queued
        // next.
        Answers.push_back(c.Yes);
        if (std::string(c.Command) == "OpenAction") {
            if (c.OpenPick)
                Pick(Path("next.vrf"));
            else
                Cancel();
        }
        // Starts true, so only the close query can turn it false.
        bool mayClose = true;
        if (std::string(c.Command) == "close")
            Access(*Form).FormCloseQuery(mayClose);
        else
            Trigger(c.Command);

        ASSERT_EQ(Questions().size(), 1u);
        EXPECT_EQ(Questions()[0], "Сохранить файл верификации?");
        EXPECT_EQ(std::filesystem::exists(Path("mine.vrf")), c.Yes) << "written only on Yes";
        EXPECT_EQ(mayClose, c.MayClose);
        EXPECT_EQ(Access(*Form).State(), c.State);
        EXPECT_EQ(Access(*Form).Document().FileName, *c.Name ? Path(c.Name) : "");
        EXPECT_EQ(WindowTitle(), Title(c.Name));
        EXPECT_EQ(Access(*Form).ListModel().rowCount(), c.Rows);
        EXPECT_EQ(List().Count(), c.Rows);
        // Whatever was discarded or saved, the list now has no unsaved changes...
        EXPECT_EQ(Access(*Form).Document().Modified, std::string(c.Command) == "close" && !c.Yes);
        // ...so leaving the program afterwards asks nothing more.
        if (std::string(c.Command) != "close") {
            // A fresh close query after a command must ask nothing, so the question count stays at
            // one.
            bool leave = false;
            Access(*Form).FormCloseQuery(leave);
            EXPECT_TRUE(leave);
            EXPECT_EQ(Questions().size(), 1u);
        }
        // Reset for the next round. Closing with Yes leaves the window Busy, where the Create in
        // NamedModifiedList would be disabled. A modified list would also make that Create ask.
        Access(*Form).SetWorkState(TWorkState::Ready);
        Access(*Form).Document().Modified = false;
    }
}

TEST_F(MainFormTest, RefusedOrFailedSaveKeepsTheListAndTheWindowOpen) {
    // An unnamed list, Yes, and the save dialog cancelled.
    NewListWith({"/a"});
    // The same unnamed, modified list serves every command: Yes, then a cancelled save dialog,
    // must discard nothing.
    for (const char* command : {"CreateAction", "OpenAction", "CloseAction", "close"}) {
        SCOPED_TRACE(command);
        // Each command gets its own reply and its own cancelled save dialog.
        Answers.push_back(true);
        Cancel();
        bool mayClose = true;
        if (std::string(command) == "close")
            Access(*Form).FormCloseQuery(mayClose);
        else
            Trigger(command);
        // mayClose can only turn false for the window's close. For the commands it stays true, so
        // the whole expression is false anyway.
        EXPECT_FALSE(mayClose && std::string(command) == "close");
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        EXPECT_EQ(List().Count(), 1);
        EXPECT_TRUE(Access(*Form).Document().Modified);
    }
    // Closing the window during a long operation asks nothing.
    Access(*Form).SetWorkState(TWorkState::Running);
    bool mayClose = false;
    Access(*Form).FormCloseQuery(mayClose);
    EXPECT_TRUE(mayClose);
}

TEST_F(MainFormTest, OldFormatConversionIsAskedUntilASaveSucceeds) {
    {
        TVerItemList old(Options.ProgramDir);
        old.Description = "old";
        old.AddItem(Item("/x"));
        // The list is first written in the old format; the bytes appended below complete the file.
        ASSERT_TRUE(old.WriteOldFormat(Path("old.vrf")));
        std::ofstream out(Path("old.vrf"), std::ios::binary | std::ios::app);
        for (int i = 0; i < 32; ++i)
            out << '\x06' << '\x01' << '\0'; // the list hash: 32 one-character texts
    }
    // A copy of the old bytes; the file must stay byte-for-byte the same after every refused save.
    const std::string oldBytes = ReadAll(Path("old.vrf"));
    Pick(Path("old.vrf"));
    Trigger("OpenAction");
    ASSERT_FALSE(List().NewFormat);
    ASSERT_EQ(List().Count(), 1);

    const std::string conversion = "Данный файл верификации записан в старом формате. При "
                                   "сохранении файл будет преобразован в новый формат.\n\n"
                                   "Продолжить ? ";
    // Two refusals, then consent. Each save asks the conversion question again until one is
    // accepted.
    for (const bool convert : {false, false, true}) {
        Answers.push_back(convert);
        Trigger("SaveAction");
        EXPECT_EQ(Questions().back(), conversion);
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        if (!convert) {
            // A refused conversion leaves the status line empty.
            EXPECT_EQ(Access(*Form).StatusText(), "");
        }
        EXPECT_EQ(ReadAll(Path("old.vrf")) == oldBytes, !convert);
        EXPECT_EQ(List().NewFormat, convert);
    }
    EXPECT_EQ(Questions().size(), 3u);
    // Now in the new format, so a save asks nothing more.
    Trigger("SaveAction"); // converted: no more question
    EXPECT_EQ(Questions().size(), 3u);
    // Reading back checks the new format and that the description survived the conversion.
    TVerItemList back(Options.ProgramDir);
    ASSERT_TRUE(back.Read(Path("old.vrf")));
    EXPECT_TRUE(back.NewFormat);
    EXPECT_EQ(back.Description, "old");
}

TEST_F(MainFormTest, RefusedConversionUnderANewNameKeepsTheOldName) {
    {
        TVerItemList old(Options.ProgramDir);
        // An empty old-format list is enough here; only its format matters.
        ASSERT_TRUE(old.WriteOldFormat(Path("old.vrf")));
        std::ofstream out(Path("old.vrf"), std::ios::binary | std::ios::app);
        for (int i = 0; i < 32; ++i)
            out << '\x06' << '\x01' << '\0';
    }
    Pick(Path("old.vrf"));
    Trigger("OpenAction");
    Pick(Path("new.vrf"));
    // Conversion refused under a new name: nothing is written, and the list keeps its old name.
    Answers.push_back(false);
    Trigger("SaveAsAction");
    EXPECT_FALSE(std::filesystem::exists(Path("new.vrf")));
    EXPECT_EQ(Access(*Form).Document().FileName, Path("old.vrf"));
    EXPECT_EQ(WindowTitle(), Title("old.vrf"));
}

TEST_F(MainFormTest, OpenShowsTheListReadAndItsName) {
    WriteVrf("list.vrf", {"/a", "./b", "/c"}, Ansi("Ежедневная проверка"));
    Pick(Path("list.vrf"));
    Trigger("OpenAction");
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TFileDialogRequest::OpenFile);
    EXPECT_EQ(Requests[0].Title, T("Открыть файл верификации"));
    EXPECT_EQ(Requests[0].DefaultSuffix, "vrf");
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_EQ(WindowTitle(), Title("list.vrf"));
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).ListModel().rowCount(), 3);
    // Names are shown as stored, so a relative name keeps its ./ prefix.
    EXPECT_EQ(Access(*Form).ListModel().data(Access(*Form).ListModel().index(1), Qt::DisplayRole),
              "./b");
    EXPECT_EQ(Child<QLineEdit>("DescrEdt")->text(), T("Ежедневная проверка"));
    EXPECT_FALSE(Child<QLabel>("CreationDateLbl")->text().isEmpty());
    // The base directory is not stored in the file: it stays the program's directory.
    EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), Dir.path());
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text(), T("Файлов: 3"));
    // The focus mark starts on the first row, whose state the status line shows.
    EXPECT_EQ(Access(*Form).CurrentRow(), 0);
    // Row 0 has never been calculated, so the status line shows that text.
    EXPECT_EQ(Access(*Form).StatusText(), Ansi("значение Хэш-функции не рассчитано"));
    // The focus mark is set without selecting any row.
    EXPECT_TRUE(Child<QListView>("ListLB")->selectionModel()->selectedRows().empty());
    // No override cursor is left behind once the command is done.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainFormTest, DamagedFileIsReportedByReadingAndTheWindowStaysReady) {
    {
        std::ofstream out(Path("text.vrf"), std::ios::binary);
        // A line of plain text: the file opens but does not read as a verification list.
        out << "not a verification file\r\n";
    }
    Pick(Path("text.vrf"));
    Trigger("OpenAction");
    ASSERT_EQ(Errors().size(), 1u);
    // rfind at position 0 checks a prefix: the message must begin with the reading error and the
    // path.
    EXPECT_EQ(Errors()[0].rfind("Ошибка чтения из файла " + Path("text.vrf"), 0), 0u);
    // This failure is reported by the reading code alone; nothing reaches the last-resort display.
    EXPECT_TRUE(Failures.empty());
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    // The window keeps the failed file's name in its caption and stays Ready and unmodified.
    EXPECT_EQ(WindowTitle(), Title("text.vrf"));
    EXPECT_FALSE(Access(*Form).Document().Modified);
}

TEST_F(MainFormTest, FailuresPassedOnAreShownAndTheWindowRecovers) {
    // A file that cannot be opened at all: nothing is open afterwards.
    NewListWith({"/a"}, false);
    // A path with no file. Unlike the damaged file above, this failure is passed on to the
    // last-resort display.
    Pick(Path("missing.vrf"));
    Trigger("OpenAction");
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_NE(Failures[0].find(Path("missing.vrf")), std::string::npos);
    EXPECT_EQ(Access(*Form).State(), TWorkState::NoList);
    EXPECT_TRUE(Access(*Form).Document().FileName.empty());
    // The caption loses the name, and neither a busy cursor nor status text is left.
    EXPECT_EQ(WindowTitle(), Title());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Access(*Form).StatusText(), "");

    // A file that cannot be created: the list stays, modified, in the ready state.
    NewListWith({"/a"});
    // The directory does not exist, so the file cannot be created.
    Pick(Path("no/such/dir/x.vrf"));
    Trigger("SaveAction");
    // Failures accumulates; the second entry comes from this save.
    ASSERT_EQ(Failures.size(), 2u);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Access(*Form).StatusText(), "");
    // The progress bar is hidden again and Save stays enabled, so the save can be tried again.
    EXPECT_TRUE(Child<QProgressBar>("Gauge")->isHidden());
    EXPECT_TRUE(Action("SaveAction")->isEnabled());
}

// ---- Rows, status line and counters
// ---------------------------------------------------------------

TEST_F(MainFormTest, RowStateGivesPictureColourAndStatus) {
    // A hash with varied bytes, so HashToStr gives a text distinct from the messages.
    THashValue hash{};
    for (size_t i = 0; i < hash.size(); ++i)
        hash[i] = static_cast<uint8_t>(i * 7);
    const std::string notCalculated = Ansi("значение Хэш-функции не рассчитано");
    const std::string missing = Ansi("файл не найден");
    const std::string altered = Ansi("файл искажен");
    // Picture and Red are read through the model's picture and failed roles. Status is the status
    // line shown when that row is current.
    struct Case {
        const char* Name;
        bool Calculated, Checked, CheckPassed;
        std::string CalcMessage, CheckMessage;
        int Picture;
        bool Red;
        std::string Status;
    };
    // Read down the table. The picture is 17 for a calculated entry and 18 otherwise. Red is set
    // when there is a calculation message or a failed check. A failed check's message shows first.
    // A passed check shows the hash, even over a calculation message. An unchecked calculated
    // entry shows its calculation message, or else the hash. An uncalculated entry shows the
    // not-calculated text even when its calculation failed.
    const Case cases[] = {
        {"never calculated", false, false, true, "", "", 18, false, notCalculated},
        {"calculated", true, false, true, "", "", 17, false, HashToStr(hash)},
        {"calculation failed, no hash", false, false, true, missing, "", 18, true, notCalculated},
        {"recalculation failed", true, false, true, missing, "", 17, true, missing},
        {"checked, passed", true, true, true, "", "", 17, false, HashToStr(hash)},
        {"checked, altered", true, true, false, "", altered, 17, true, altered},
        {"checked, never calculated", false, true, false, "", notCalculated, 18, true,
         notCalculated},
        {"passed, then recalculation failed", true, true, true, missing, "", 17, true,
         HashToStr(hash)},
    };
    // One new list. Rows go in through the model with their state preset, and no command runs.
    Trigger("CreateAction");
    for (const Case& c : cases) {
        auto item = Item(c.Name);
        item->Calculated = c.Calculated;
        item->Hash = hash;
        item->Checked = c.Checked;
        item->CheckPassed = c.CheckPassed;
        item->CalcMessage = c.CalcMessage;
        item->CheckMessage = c.CheckMessage;
        Access(*Form).ListModel().AppendItem(std::move(item));
    }
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.Name);
        const QModelIndex index = Access(*Form).ListModel().index(row);
        EXPECT_EQ(index.data(TFileListModel::PictureRole).toInt(), c.Picture);
        EXPECT_EQ(index.data(TFileListModel::FailedRole).toBool(), c.Red);
        // Making a row current is what updates the status line.
        Child<QListView>("ListLB")->setCurrentIndex(index);
        EXPECT_EQ(Access(*Form).StatusText(), c.Status);
    }
    // The hash shows on one line.
    Child<QListView>("ListLB")->setCurrentIndex(Access(*Form).ListModel().index(1));
    // The hash text fits on one line: no line breaks, 96 characters in all.
    EXPECT_EQ(Child<QLabel>("InfoSBText")->text().count('\n'), 0);
    EXPECT_EQ(Child<QLabel>("InfoSBText")->text().size(), 96);
}

// Renders one row and tells whether it shows red text and which background it has.
struct Rendered {
    // HasRed records whether a strongly red pixel was found; Background is the colour sampled near
    // the right edge.
    bool HasRed = false;
    QColor Background;
};
Rendered RenderRow(TMainForm& form, int row, QStyle::State state) {
    // One row's height, prefilled green, so a pixel the delegate leaves unpainted matches neither
    // the base nor the highlight colour.
    QImage image(300, TFileListDelegate::kRowHeight, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    const auto* view = form.findChild<QListView*>("ListLB");
    option.palette = view->palette();
    option.font = view->font();
    // Enabled is always added, so the row is painted as in an enabled list.
    option.state = state | QStyle::State_Enabled;
    view->itemDelegate()->paint(&painter, option, Access(form).ListModel().index(row));
    painter.end();
    Rendered result;
    // Sampled 2 px from the right edge at mid-height, well to the right of the short names used
    // here.
    result.Background = image.pixelColor(image.width() - 2, image.height() / 2);
    // A pixel counts as red when its red is above 200 and its green and blue are below 100; the
    // first 19 columns are skipped.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 19; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y);
                c.red() > 200 && c.green() < 100 && c.blue() < 100)
                result.HasRed = true;
    return result;
}

TEST_F(MainFormTest, FailedRowsAreDrawnRedUnlessHighlighted) {
    NewListWith({"/ok/file", "/failed/file"});
    // Set on the list item after the row is in, so the model must read the state at paint time.
    List().Items(1).CalcMessage = Ansi("файл не найден");
    const QPalette palette = Child<QListView>("ListLB")->palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);

    const Rendered plain = RenderRow(*Form, 0, QStyle::State_None);
    EXPECT_FALSE(plain.HasRed);
    EXPECT_EQ(plain.Background, base);
    const Rendered failed = RenderRow(*Form, 1, QStyle::State_None);
    EXPECT_TRUE(failed.HasRed);
    EXPECT_EQ(failed.Background, base);
    // Selected or focused, the row takes the highlight background and loses its red text.
    for (const QStyle::State state : {QStyle::State_Selected, QStyle::State_HasFocus}) {
        const Rendered highlighted = RenderRow(*Form, 1, state);
        EXPECT_FALSE(highlighted.HasRed);
        EXPECT_EQ(highlighted.Background, highlight);
    }
}

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    // Each channel, in 0..1, is linearised and then weighted. White on black gives luminances 1
    // and 0, so (1 + 0.05) / (0 + 0.05) = 21; two equal colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Under a light and a dark palette, the file names, a failed row, and the counters in both
// of their colours stay readable on their backgrounds.
TEST_F(MainFormTest, TextsStayReadableUnderALightAndADarkPalette) {
    // Kept so it can be restored at the end, so later tests run under the usual palette.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    for (const QPalette& palette : {original, dark}) {
        // A window made under the palette, as at a start under a light or a dark theme.
        QApplication::setPalette(palette);
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        // Rebuilt after setPalette, so the window has the palette from its start.
        Form = std::make_unique<TMainForm>(Options);
        NewListWith({"/a", "/b"}, false);
        // Row 1 is a failed check, which gives it the failed foreground.
        List().Items(1).Checked = true;
        List().Items(1).CheckPassed = false;
        const QColor base = Child<QListView>("ListLB")->palette().color(QPalette::Base);
        // The counters sit on Panel2, so its window colour is their background.
        const QColor window = Child<QFrame>("Panel2")->palette().color(QPalette::Window);
        EXPECT_GE(Contrast(Child<QListView>("ListLB")->palette().color(QPalette::Text), base), 4.5);
        const QVariant failed =
            Access(*Form).ListModel().data(Access(*Form).ListModel().index(1), Qt::ForegroundRole);
        EXPECT_GE(Contrast(failed.value<QColor>(), base), 3.0)
            << failed.value<QColor>().name().toStdString() << " on " << base.name().toStdString();
        // With zero errors and with two, the counter shows its two colours: the default one and
        // red.
        for (const int errors : {0, 2}) {
            List().ErrorCount = errors;
            Access(*Form).UpdateCounters();
            const QColor counter =
                Child<QLabel>("ErrorCountLbl")->palette().color(QPalette::WindowText);
            EXPECT_GE(Contrast(counter, window), 3.0)
                << errors << ": " << counter.name().toStdString() << " on "
                << window.name().toStdString();
        }
    }
    QApplication::setPalette(original);
}

TEST_F(MainFormTest, CountersAndTheEmptyList) {
    NewListWith({"/a", "/b", "/c"});
    List().CheckedCount = 3;
    List().ErrorCount = 0;
    Access(*Form).UpdateCounters();
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text(), T("Файлов: 3"));
    EXPECT_EQ(Child<QLabel>("CheckedCountLbl")->text(), T("Проверено: 3"));
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->text(), T("Ошибок: 0"));
    // With no errors, the counter keeps the application's label colour.
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->palette().color(QPalette::WindowText),
              QApplication::palette(Child<QLabel>("ErrorCountLbl")).color(QPalette::WindowText));
    List().ErrorCount = 2;
    Access(*Form).UpdateCounters();
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->text(), T("Ошибок: 2"));
    // Any errors turn the counter pure red.
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    EXPECT_TRUE(Action("CheckAllAction")->isEnabled());

    // Emptied: the list commands go off, the status line is cleared, the other counters stay.
    Access(*Form).SetStatusText("x");
    // Rows are cleared through the model. CheckedCount is a list field, so its counter stays at 3.
    Access(*Form).ListModel().ClearRows();
    Access(*Form).UpdateCounters();
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text(), T("Файлов: 0"));
    EXPECT_EQ(Child<QLabel>("CheckedCountLbl")->text(), T("Проверено: 3"));
    EXPECT_EQ(Access(*Form).StatusText(), "");
    EXPECT_FALSE(Action("CheckAllAction")->isEnabled());
    EXPECT_FALSE(Action("DeleteFileAction")->isEnabled());
    EXPECT_TRUE(Action("AddFileAction")->isEnabled());
}

TEST_F(MainFormTest, ModelHelpersKeepRowsAlignedWithTheList) {
    Trigger("CreateAction");
    for (int i = 0; i < 200; ++i)
        Access(*Form).ListModel().AppendItem(Item("/f" + std::to_string(i)));
    // Neighbours, scattered rows, duplicates and indices outside the list; then more runs
    // than are removed one by one.
    std::vector<int> doomed = {5, 6, 7, 0, 199, 7, -1, 200, 100};
    // Of 5, 6, 7, 0, 199, 7, -1, 200 and 100, the repeated 7 counts once, and -1 and 200 lie
    // outside 0..199. So six rows go and 194 remain.
    EXPECT_EQ(Access(*Form).ListModel().RemoveRows(doomed), 6);
    doomed.clear();
    // Then every even row from 0 to 188: 95 rows, all inside the 194 left, leaving 99.
    for (int i = 0; i < 190; i += 2)
        doomed.push_back(i);
    EXPECT_EQ(Access(*Form).ListModel().RemoveRows(doomed), 95);
    // The model and the list must agree in count and, row by row, in the name shown.
    ASSERT_EQ(Access(*Form).ListModel().rowCount(), List().Count());
    for (int row = 0; row < List().Count(); ++row)
        ASSERT_EQ(Access(*Form).ListModel().index(row).data().toString().toStdString(),
                  List().Strings(row));
    // After the first removal the list begins /f1, /f2, /f3, /f4, /f8. Removing the even rows
    // takes /f1 and keeps /f2 at the front.
    EXPECT_EQ(List().Strings(0), "/f2");
}

// ---- Keys and fields
// ------------------------------------------------------------------------------

TEST_F(MainFormTest, CtrlASelectsEveryRowAndTheListKeysReachTheirCommands) {
    Trigger("CreateAction");
    for (int i = 0; i < 1000; ++i)
        Access(*Form).ListModel().AppendItem(Item("/f" + std::to_string(i)));
    Access(*Form).UpdateCounters();
    // Sent with both Control and Shift held; all 1000 rows must end up selected.
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(Child<QListView>("ListLB"), &ctrlA);
    EXPECT_EQ(Child<QListView>("ListLB")->selectionModel()->selectedRows().size(), 1000);
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text(), T("Файлов: 1000"));

    // Only the routing of the keys is under test here: the commands themselves are cut off.
    int added = 0, deleted = 0;
    // Every slot on the two actions is cut, so no add dialog or delete question runs. The counters
    // below take their place.
    for (const char* name : {"AddFileAction", "DeleteFileAction"})
        QObject::disconnect(Action(name), &QAction::triggered, nullptr, nullptr);
    QObject::connect(Action("AddFileAction"), &QAction::triggered, [&] { ++added; });
    QObject::connect(Action("DeleteFileAction"), &QAction::triggered, [&] { ++deleted; });
    // Insert must reach the add command and Delete the delete command, each exactly once.
    for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Child<QListView>("ListLB"), &press);
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(deleted, 1);
}

TEST_F(MainFormTest, MouseSelectsWholeRowsWithExtendedSelectionApartFromTheCurrentRow) {
    NewListWith({"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}, false);
    // Shown and given one pass of events, so the list has real geometry for the clicks.
    Form->show();
    QCoreApplication::processEvents();
    QWidget* viewport = Child<QListView>("ListLB")->viewport();
    const QRect first = Child<QListView>("ListLB")->visualRect(Access(*Form).ListModel().index(0));
    EXPECT_EQ(first.height(), TFileListDelegate::kRowHeight);
    EXPECT_EQ(first.width(), viewport->width()) << "a row is as wide as the list";
    // A point 5 px from the row's right end and 9 px below its top, so a click far from the name
    // still hits the row.
    const auto rowPoint = [&](int row) {
        return QPoint(viewport->width() - 5, row * TFileListDelegate::kRowHeight + 9);
    };
    const auto selected = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index :
             Child<QListView>("ListLB")->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    EXPECT_EQ(selected(), std::vector<int>({2}));
    // Shift extends the selection from row 2 to row 4.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, rowPoint(4));
    EXPECT_EQ(selected(), std::vector<int>({2, 3, 4}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowPoint(6));
    EXPECT_EQ(selected(), std::vector<int>({2, 3, 4, 6}));
    // Ctrl toggles a row off; it stays the current row, which the status line follows.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    EXPECT_EQ(selected(), std::vector<int>({2, 4, 6}));
    EXPECT_EQ(Access(*Form).CurrentRow(), 3);
    // Row 3 was never calculated, so that is what the status line shows.
    EXPECT_EQ(Access(*Form).StatusText(), Ansi("значение Хэш-функции не рассчитано"));
}

TEST_F(MainFormTest, BaseDirectoryFieldAcceptsOnlyExistingDirectories) {
    NewListWith({"./a"}, false);
    MakeDir(Dir / "data");
    Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir / "data"));
    // LeaveField stands for the operator leaving the field, which is when the typed directory is
    // taken.
    LeaveField("DirEdt");
    EXPECT_EQ(List().BaseDir, Dir / "data");
    EXPECT_TRUE(Errors().empty());

    // A directory that does not exist and an empty text are both refused.
    for (const std::string& typed : {Dir / "nothing", std::string()}) {
        Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(typed));
        LeaveField("DirEdt");
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors().back(), "Каталог " + typed + " не существует.");
        // A refused entry puts Dir.path() back into the field and the list, not the data directory
        // accepted before it.
        EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), Dir.path());
        EXPECT_EQ(List().BaseDir, Dir.path());
    }

    // Browse: starts at the field's directory; the choice goes into the field and the list.
    Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir / "data"));
    Pick(Dir / "data");
    // The browse button is triggered like an action, through its object name.
    Trigger("DirEdtButton");
    EXPECT_EQ(List().BaseDir, Dir / "data");
    EXPECT_EQ(Requests.back().Kind, TFileDialogRequest::Folder);
    EXPECT_EQ(Requests.back().Title, T("Выберите базовый каталог"));
    EXPECT_EQ(Requests.back().StartDir.toStdString(), Dir / "data");
    // Cancelled over a field naming no directory: the list's directory stays.
    List().BaseDir = "/kept";
    Child<QLineEdit>("DirEdt")->setText("/no/such/dir");
    Cancel();
    Trigger("DirEdtButton");
    // When the field names no directory, the dialog starts at the program directory from Options.
    EXPECT_EQ(Requests.back().StartDir.toStdString(), Options.ProgramDir);
    EXPECT_EQ(List().BaseDir, "/kept");

    Child<QLineEdit>("DescrEdt")->setText(T("Описание списка"));
    LeaveField("DescrEdt");
    EXPECT_EQ(List().Description, Ansi("Описание списка"));
    EXPECT_FALSE(Access(*Form).Document().Modified)
        << "text put in the fields untyped is no change";
}

TEST_F(MainFormTest, LeavingTheDescriptionShowsAFailureOfItsMessageInsteadOfEscaping) {
    // The description cannot be stored, and its error message cannot be logged: the window
    // hands its run's log to its dialogs.
    Options.LogEnabled = true;
    // A log file in a directory that does not exist, so writing the error message to the log fails
    // as well.
    Options.LogFileName = Dir / "missing/quelt.log";
    Form = std::make_unique<TMainForm>(Options);
    NewListWith({"/a"}, false);
    List().Description = "old";
    Child<QLineEdit>("DescrEdt")->setText(QString::fromUtf8("\u6587"));
    // A focus-out event sent directly, as leaving the field with Tab would send one.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Child<QLineEdit>("DescrEdt"), &leave);
    // Exactly one failure reaches the last-resort display, and it names the log file.
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_NE(Failures[0].find("missing/quelt.log"), std::string::npos) << Failures[0];
    // The description keeps its old value and the window stays Ready.
    EXPECT_EQ(List().Description, "old");
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

// ---- Help and the end of the program
// ---------------------------------------------------------------

TEST_F(MainFormTest, HelpOpensTheManualViewer) {
    // QUELT_BIN, when set, names the directory holding the built help file; otherwise the build's
    // QUELT_BIN_DIR is used.
    const char* bin = std::getenv("QUELT_BIN");
    // Copied into the test directory, so the help command finds the file and reports no error.
    std::filesystem::copy_file(std::string(bin != nullptr ? bin : QUELT_BIN_DIR) + "/quelt.hlp",
                               Dir / "quelt.hlp");
    Trigger("HelpAction");
    EXPECT_TRUE(Errors().empty());
    ASSERT_NE(OpenHelpForm(), nullptr);
    // The viewer is deleted here so it does not outlive the test.
    delete OpenHelpForm();
}

TEST_F(MainFormTest, RequestEndClosesDialogsAndEndsTheLoopWithTheExitCode) {
    // With the answer hook removed, questions open real modal dialogs that wait.
    SetMsgAnswerHook({}); // real dialogs that wait
    // The exit code the loop must return; exec yields 1 for it below.
    Access(*Form).SetExitCode(TExitCode::CheckFailed);
    bool answer = true;
    bool laterAnswer = true;
    // Runs once the event loop has started, so the questions below are asked inside exec.
    QTimer::singleShot(0, Form.get(), [&] {
        // A question is waiting when the end timer fires.
        QTimer::singleShot(0, Form.get(), [&] {
            // Queued before the first question, this fires inside that question's modal loop and
            // starts the end timer at zero interval.
            Child<QTimer>("Timer")->setInterval(0);
            Child<QTimer>("Timer")->start();
        });
        // The open question is closed as if cancelled, so it returns false.
        answer = AskQuery(Ansi("Вопрос?"));
        laterAnswer = AskQuery(Ansi("Ещё вопрос?")); // does not wait
    });
    // The loop ends with the exit code the window holds.
    EXPECT_EQ(QApplication::exec(), 1);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(laterAnswer);
    EXPECT_TRUE(Access(*Form).EndRequested());
    // After the end, ShowOnStart reports false.
    EXPECT_FALSE(Form->ShowOnStart());
}

} // namespace

TEST(FileDialogFilter, AllFilesMaskListsNamesWithoutADot) {
    // Each description|mask pair becomes "description (masks)", with ; between masks turned into
    // spaces, and pairs are joined by ;;. A mask of *.* becomes *, so names without a dot also
    // match.
    EXPECT_EQ(QtNameFilter("Text *.txt|*.txt;*.lst|All *.*|*.*"),
              "Text *.txt (*.txt *.lst);;All *.* (*)");
}
