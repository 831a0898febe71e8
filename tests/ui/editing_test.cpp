// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window's Add, Delete, Clear and Find commands, driven through their actions with
// the add dialog, the file dialogs and the message dialogs answered by hooks.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/finddialog.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <deque>
#include <optional>

namespace {

// Fixture for the editing commands. Each test starts with a new, empty, unnamed list created
// through CreateAction. Every add dialog is answered from Choice instead of being shown.
// BeforeEvents counts each event pass, so a test can act at a chosen moment of a long run through
// OnEvent.
class EditingTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // With a zero interval the form processes events before each candidate, so Events rises by
        // one per candidate. The tests rely on this to stop at, say, the second candidate (events
        // == 2), or to read the status line between candidates.
        SetProgressInterval(std::chrono::nanoseconds(0)); // events before every candidate
        // The hook is set before the form exists, so every add dialog the form opens goes through
        // it and none is shown on screen.
        SetAddFormHook([this](TAddForm& form) {
            // Choices() is read before Load, so Shown holds what the dialog opened with, which is
            // the remembered settings and not the answer being given.
            Shown = form.Choices();
            if (!Choice)
                return int(QDialog::Rejected);
            // Loading the answer into the dialog's controls lets the form read the choices back as
            // it would after a user's OK.
            form.Load(*Choice);
            return int(QDialog::Accepted);
        });
        Form = std::make_unique<TMainForm>(Options);
        // Creating a list first gives the add commands a list to add to.
        Form->findChild<QAction*>("CreateAction")->trigger();
    }

    void TearDown() override {
        // The form goes first, then the hook and the 15 ms interval are put back, so a later test
        // sees the defaults again.
        Form.reset();
        SetAddFormHook({});
        SetProgressInterval(std::chrono::milliseconds(15));
        MainWindowTest::TearDown();
    }

    void BeforeEvents() override {
        // Events counts from 1, so OnEvent(1) is the first pass of the run being driven.
        ++Events;
        if (OnEvent)
            OnEvent(Events);
    }

    // The entries' names; the rows must show the same names in the same order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const TVerItemList& list = List();
        // A mismatch here would mean the model and the list fell out of step after a command.
        EXPECT_EQ(Access(*Form).ListModel().rowCount(), list.Count())
            << "rows aligned with entries";
        for (int i = 0; i < list.Count(); ++i) {
            // Utf8 turns each stored name into UTF-8, so it compares with the paths the tests
            // build and with the text the row shows.
            names.push_back(Utf8(list.Strings(i)));
            EXPECT_EQ(Access(*Form).ListModel().index(i).data().toString().toStdString(),
                      names.back());
        }
        return names;
    }
    // Texts of the recorded message dialogs of one kind, in the order they were shown.
    std::vector<std::string> Texts(TMsgForm::TKind kind) const {
        std::vector<std::string> texts;
        for (const auto& dialog : Dialogs)
            if (dialog.Kind == kind)
                texts.push_back(dialog.Text);
        return texts;
    }
    std::string P(const std::string& name) const { return Dir / name; }
    // Queues one answer for the next file dialog. Each dialog takes one answer from Picks and
    // leaves a record in Requests; an empty pick acts as a cancel, as the folder-cancel test uses
    // it.
    void Pick(std::initializer_list<std::string> paths) {
        QStringList pick;
        for (const std::string& path : paths)
            pick << QString::fromStdString(path);
        Picks.push_back(pick);
    }
    void ListWith(int rows) {
        // Rows are named /r0, /r1 and so on, and go straight into the model, with no dialog or
        // file check.
        for (int i = 0; i < rows; ++i)
            Access(*Form).ListModel().AppendItem(Item("/r" + std::to_string(i)));
        // Counters are updated so the list commands are enabled as after a real add. Modified is
        // cleared so a test sees only what its own command changed.
        Access(*Form).UpdateCounters();
        Access(*Form).Document().Modified = false;
    }
    void ExpectReady() const {
        // After any command the form must be Ready again, with the gauge hidden and no busy cursor
        // left behind, even when the run was cancelled or stopped by an error.
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        EXPECT_TRUE(Child<QProgressBar>("Gauge")->isHidden());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    std::optional<TAddChoices> Choice; // the add dialog's answer; nullopt cancels
    std::optional<TAddChoices> Shown;  // what the add dialog showed when it opened
    int Events = 0;
    std::function<void(int)> OnEvent;
};

// ---- Add -----------------------------------------------------------------------------------

TEST_F(EditingTest, AddByPickingWithAbsoluteNames) {
    MakeDir(P("sub"));
    MakeFile(P("sub/B.txt"));
    MakeFile(P("a.txt"));
    Access(*Form).AddSettings().LastDir = Dir.path() + "/";
    // Absolute names from picked files; the base directory is left as the list's own.
    Choice = TAddChoices{true, true, false, "*.*", List().BaseDir};
    // gone.txt is never made, so one of the three candidates is missing.
    Pick({P("sub/B.txt"), P("gone.txt"), P("a.txt")});
    std::vector<std::string> statuses; // the status line before each candidate
    // statuses[0] is taken before the first candidate is handled. statuses[1], taken before the
    // second, shows what the first one set.
    OnEvent = [&](int) { statuses.push_back(Status()); };
    Trigger("AddFileAction");

    EXPECT_EQ(Names(), (std::vector<std::string>{P("sub/B.txt"), P("a.txt")}))
        << "a missing file is skipped silently";
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TFileDialogRequest::OpenFiles);
    EXPECT_EQ(Requests[0].Title.toStdString(), "Выбор файла(ов) для верификации");
    EXPECT_EQ(Requests[0].StartDir.toStdString(), Dir.path() + "/");
    // Picking files remembers the directory of the first picked file, with a trailing slash: here
    // Dir/sub/.
    EXPECT_EQ(Access(*Form).AddSettings().LastDir, P("sub") + "/") << "the first file's directory";
    ASSERT_EQ(statuses.size(), 3u);
    // The count includes the missing file: 1 of 3, not 1 of 2.
    EXPECT_EQ(statuses[1], "Добавление 1 из 3  " + P("sub/B.txt"));
    EXPECT_EQ(statuses[2], statuses[1]) << "the missing file leaves the status as it was";
    EXPECT_EQ(Status(), "значение Хэш-функции не рассчитано") << "the current row's state";
    EXPECT_TRUE(Access(*Form).Document().Modified);
    // Two rows were added, so row 1, the last, is current.
    EXPECT_EQ(Access(*Form).CurrentRow(), 1) << "the last row is current";
    EXPECT_TRUE(Dialogs.empty());
    ExpectReady();
}

TEST_F(EditingTest, AddByPickingWithRelativeNamesKeepsTheirCase) {
    MakeDir(P("Base"));
    MakeDir(P("Base/Sub"));
    MakeFile(P("Base/Sub/Report.TXT"));
    MakeFile(P("Base2.txt"));
    const std::string base = P("Base");
    // Relative names against Base. The dialog's base directory becomes the list's BaseDir and the
    // text of the main window's DirEdt.
    Choice = TAddChoices{false, true, false, "*.*", base};
    Pick({P("Base/Sub/Report.TXT")});
    Trigger("AddFileAction");

    // The name is "." followed by the path after the base's text: Base/Sub/Report.TXT gives
    // ./Sub/Report.TXT, with letter case untouched.
    EXPECT_EQ(Names(), (std::vector<std::string>{"./Sub/Report.TXT"}));
    EXPECT_EQ(List().BaseDir, base);
    EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), base);
    EXPECT_EQ(Requests.at(0).StartDir.toStdString(), base) << "relative: starts in the base";
    EXPECT_EQ(List().Items(0).ResolvePath(base), P("Base/Sub/Report.TXT"));

    // The base directory's text followed by more of a name still resolves back.
    Pick({P("Base2.txt")});
    Trigger("AddFileAction");
    // Dir/Base2.txt starts with the text Dir/Base, and what follows it is 2.txt, so the stored
    // name is ".2.txt".
    EXPECT_EQ(Names().back(), ".2.txt");
    ExpectReady();
}

TEST_F(EditingTest, TheDialogShowsTheRememberedChoicesAndCancelChangesNothing) {
    // The text in DirEdt is what the dialog offers as its base directory.
    Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir.path()));
    Choice.reset();
    Trigger("AddFileAction");
    ASSERT_TRUE(Shown.has_value());
    // A new list starts with absolute names, picked files, no subdirectories and the mask *.*.
    EXPECT_TRUE(Shown->AddAbsolute && Shown->AddFiles && !Shown->AddSubDirs);
    EXPECT_EQ(Shown->AddMasks, "*.*");
    EXPECT_EQ(Shown->BaseDir, Dir.path());
    // Cancelling the add dialog asks for no file or folder at all.
    EXPECT_TRUE(Requests.empty());

    // OK takes the choices over, then the folder chooser is cancelled: nothing is added.
    Choice = TAddChoices{false, false, true, "*.txt", "/no/such/dir"};
    // An empty pick cancels the folder dialog that follows the OK.
    Picks.push_back({});
    Trigger("AddFileAction");
    // The dialog's choices, the base directory included, are stored at OK, whatever the folder
    // dialog then returns.
    EXPECT_EQ(List().BaseDir, "/no/such/dir") << "taken without a check";
    Choice.reset();
    Trigger("AddFileAction");
    // The dialog now opens with the choices given at the last OK: relative, by folder, with
    // subdirectories, *.txt.
    EXPECT_FALSE(Shown->AddAbsolute || Shown->AddFiles || !Shown->AddSubDirs);
    EXPECT_EQ(Shown->AddMasks, "*.txt");
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(Access(*Form).Document().Modified);
    ExpectReady();
}

TEST_F(EditingTest, AddADirectoryByOverlappingMasksAsksBeforeEachDuplicate) {
    MakeDir(P("tree"));
    MakeDir(P("tree/s"));
    MakeFile(P("tree/x.txt"));
    MakeFile(P("tree/y.dat"));
    MakeFile(P("tree/s/z.txt"));
    // The two masks overlap. Each .txt file matches both, so it is met twice, while y.dat matches
    // only *.* and is met once.
    Choice = TAddChoices{true, false, true, "*.*; *.txt", ""};
    Pick({P("tree")});
    // Answers are used in the order the questions come. Each duplicate gets its own question, so
    // the two .txt files give exactly two.
    Answers = {true, false}; // s/z.txt again: yes; x.txt again: no
    Trigger("AddFileAction");

    EXPECT_EQ(Names(), (std::vector<std::string>{P("tree/s/z.txt"), P("tree/s/z.txt"),
                                                 P("tree/x.txt"), P("tree/y.dat")}));
    EXPECT_EQ(Texts(TMsgForm::Query),
              (std::vector<std::string>{
                  "Файл " + P("tree/s/z.txt") + " уже имеется в списке верификации. Добавить?",
                  "Файл " + P("tree/x.txt") + " уже имеется в списке верификации. Добавить?"}));
    EXPECT_EQ(Requests.at(0).Kind, TFileDialogRequest::Folder);
    EXPECT_EQ(Requests.at(0).Title.toStdString(), "Выберите каталог для добавления файлов");
    // Adding a folder remembers the folder itself, without the trailing slash a picked file's
    // directory gets.
    EXPECT_EQ(Access(*Form).AddSettings().LastDir, P("tree"));
    ExpectReady();

    // Without subdirectories, and with masks that match nothing: no error, nothing added.
    Choice = TAddChoices{true, false, false, "*.none", ""};
    Pick({P("tree")});
    Trigger("AddFileAction");
    // Still the four entries from the first add.
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_TRUE(Texts(TMsgForm::Error).empty());
    ExpectReady();
}

TEST_F(EditingTest, RelativeModeStopsAtAFileOutsideTheBaseDirectory) {
    MakeDir(P("base"));
    MakeDir(P("other"));
    MakeDir(P("other/base"));
    MakeFile(P("base/1.txt"));
    MakeFile(P("other/base/2.txt")); // holds the base's text, but is not below it
    MakeFile(P("base/3.txt"));
    // Relative to Dir/base; the second pick does not start with that text.
    Choice = TAddChoices{false, true, false, "*.*", P("base")};
    Pick({P("base/1.txt"), P("other/base/2.txt"), P("base/3.txt")});
    Trigger("AddFileAction");

    EXPECT_EQ(Names(), (std::vector<std::string>{"./1.txt"})) << "added before the stop stays";
    EXPECT_EQ(Texts(TMsgForm::Error),
              (std::vector<std::string>{
                  "Файл " + P("other/base/2.txt") + " не принадлежит базовому каталогу " +
                  P("base") + ". Вероятно Вам необходимо добавлять файл(ы) по абсолютному пути."}));
    // Modified, since 1.txt was added before the stop; 3.txt, after the stop, is never tried.
    EXPECT_TRUE(Access(*Form).Document().Modified);
    ExpectReady();
}

TEST_F(EditingTest, TheOpenVerificationFileIsAddedOnlyWhenConfirmed) {
    MakeFile(P("list.vrf"));
    MakeFile(P("a.txt"));
    Access(*Form).Document().FileName = P("list.vrf");
    Choice = TAddChoices{true, true, false, "*.*", ""};
    // Another spelling of the same path is the same file.
    const std::string sameFile = Dir.path() + "//./list.vrf";
    Pick({sameFile, P("a.txt"), P("list.vrf")});
    // The first question, for the other spelling, is declined. a.txt is not the list's file and
    // needs no question. The second question, for list.vrf itself, is accepted.
    Answers = {false, true};
    Trigger("AddFileAction");

    EXPECT_EQ(Names(), (std::vector<std::string>{P("a.txt"), P("list.vrf")}));
    const auto questions = Texts(TMsgForm::Query);
    ASSERT_EQ(questions.size(), 2u);
    // The question names the file as it was picked, so the second one shows the plain path.
    EXPECT_EQ(questions[1],
              "Файл " + P("list.vrf") + " является текущим файлом верификации. Добавить?");
    // A bare name means a file in the program's directory.
    Access(*Form).Document().FileName = "list.vrf";
    EXPECT_TRUE(Form->IsCurrentVrfFile(P("list.vrf")));
    // The comparison keeps letter case: List.vrf is not list.vrf.
    EXPECT_FALSE(Form->IsCurrentVrfFile(P("List.vrf")));
    Access(*Form).Document().FileName.clear();
    EXPECT_FALSE(Form->IsCurrentVrfFile(P("list.vrf"))) << "an unnamed list has no file";
}

TEST_F(EditingTest, EscDuringALongCollectionAddsNothing) {
    MakeDir(P("many"));
    // Five folders of 40 files make 200 candidates, so with an event pass per candidate a full run
    // would give at least 200 events.
    for (int d = 0; d < 5; ++d) {
        MakeDir(P("many/d" + std::to_string(d)));
        for (int f = 0; f < 40; ++f)
            MakeFile(P("many/d" + std::to_string(d) + "/f" + std::to_string(f)));
    }
    ListWith(1);
    Choice = TAddChoices{true, false, true, "*.*", ""};
    Pick({P("many")});
    // At the 60th pass the collection is still running; Esc sent to the window asks it to stop.
    OnEvent = [this](int events) {
        if (events != 60)
            return;
        EXPECT_EQ(Access(*Form).State(), TWorkState::Running);
        EXPECT_FALSE(Child<QToolButton>("BreakBtn")->isHidden());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &escape);
    };
    Trigger("AddFileAction");

    // Nothing collected is added when the collection is stopped. Only the row ListWith made
    // remains, and Modified stays false.
    EXPECT_EQ(Names(), (std::vector<std::string>{"/r0"}));
    EXPECT_LT(Events, 100) << "the collection ended at the request";
    EXPECT_EQ(Status(), "Операция была прервана пользователем. ");
    EXPECT_FALSE(Access(*Form).Document().Modified);
    ExpectReady();
}

TEST_F(EditingTest, BreakBetweenCandidatesKeepsWhatWasAdded) {
    for (const char* name : {"a", "b", "c"})
        MakeFile(P(name));
    Choice = TAddChoices{true, true, false, "*.*", ""};
    Pick({P("a"), P("b"), P("c")});
    // The second pass comes after the first file was added and before the second, so a stays and b
    // and c are never tried.
    OnEvent = [this](int events) {
        if (events == 2)
            Child<QToolButton>("BreakBtn")->click();
    };
    Trigger("AddFileAction");
    EXPECT_EQ(Names(), (std::vector<std::string>{P("a")}));
    EXPECT_EQ(Status(), "Операция была прервана пользователем. ");
    // Unlike Esc during the collection, a break between candidates keeps what was added and marks
    // the list changed.
    EXPECT_TRUE(Access(*Form).Document().Modified);
    ExpectReady();
}

TEST_F(EditingTest, NamesCp1251CannotHoldAreSkippedAndNamedOnceAfterTheRun) {
    MakeDir(P("mixed"));
    MakeFile(P("mixed/ok.txt"));
    // Neither of these names fits code page 1251.
    MakeFile(P("mixed/文件.txt"));
    MakeFile(P("mixed/日本.txt"));
    Choice = TAddChoices{true, false, false, "*.*", ""};
    Pick({P("mixed")});
    Trigger("AddFileAction");

    EXPECT_EQ(Names(), (std::vector<std::string>{P("mixed/ok.txt")}));
    const auto errors = Texts(TMsgForm::Error);
    ASSERT_EQ(errors.size(), 1u) << "one dialog for all skipped names";
    EXPECT_NE(errors[0].find(P("mixed/??.txt")), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("1251"), std::string::npos);

    Dialogs.clear();
    Choice = TAddChoices{true, true, false, "*.*", ""};
    // Picking such a file directly also ends in one error and leaves the list with its single
    // entry.
    Pick({P("mixed/文件.txt")});
    Trigger("AddFileAction");
    ASSERT_EQ(Texts(TMsgForm::Error).size(), 1u);
    EXPECT_EQ(Names().size(), 1u);
    ExpectReady();
}

// A chain of `levels` folders under `root`, each holding one file; made and removed through
// descriptors, since their full paths pass the system's limit.
class DeepTree {
  public:
    // Each level is made and opened relative to the descriptor of the level above, so no call is
    // given a path longer than one name.
    DeepTree(const std::string& root, int levels) : Root(root), Levels(levels) {
        MakeDir(root);
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            EXPECT_EQ(::mkdirat(fd, kLevel, 0755), 0);
            const int next = ::openat(fd, kLevel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // Every level below root holds one f.txt, so 200 levels give 200 files.
            const int file = ::openat(next, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            EXPECT_GE(file, 0);
            ::close(file);
            ::close(fd);
            fd = next;
        }
        ::close(fd);
    }
    // Removal also goes by descriptors, since the deepest paths cannot be named in full.
    ~DeepTree() { Remove(::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Levels); }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // 29 bytes plus the slash make 30 bytes per level, so 200 levels put the deepest file about
    // 6,000 bytes below root, past 4096.
    static constexpr const char* kLevel = "a-folder-name-of-thirty-bytes";

  private:
    // Depth first: the level below is emptied and closed before its folder is removed, then this
    // level's f.txt goes. The recursion is as deep as the tree.
    static void Remove(int fd, int levels) {
        if (fd < 0)
            return;
        if (levels > 0) {
            Remove(::openat(fd, kLevel, O_RDONLY | O_DIRECTORY | O_CLOEXEC), levels - 1);
            ::unlinkat(fd, kLevel, AT_REMOVEDIR);
        }
        ::unlinkat(fd, "f.txt", 0);
        ::close(fd);
    }
    std::string Root;
    int Levels;
};

// Adding a tree deeper than the system's path limit adds what it can and names every folder
// whose files it left out, with their number: no file goes missing without a word.
TEST_F(EditingTest, FilesPastThePathLimitAreNamedWithTheirFolders) {
    constexpr int kLevels = 200; // about 6,000 bytes deep
    const DeepTree tree(P("deep"), kLevels);
    Choice = TAddChoices{true, false, true, "*.*", ""};
    Pick({P("deep")});
    Trigger("AddFileAction");

    const std::vector<std::string> added = Names();
    for (const std::string& name : added)
        EXPECT_LT(name.size(), 4096u);
    const auto errors = Texts(TMsgForm::Error);
    ASSERT_EQ(errors.size(), 1u);
    const std::string head =
        "Не добавлены файлы, полный путь которых длиннее допустимого системой (";
    ASSERT_TRUE(errors[0].starts_with(head)) << errors[0];
    // The count of left-out files follows the opening text directly, and stoi reads it up to the
    // closing parenthesis.
    const int left = std::stoi(errors[0].substr(head.size()));
    EXPECT_GT(left, 0);
    // With 200 files in all, the files added plus the files reported must make 200.
    EXPECT_EQ(static_cast<int>(added.size()) + left, kLevels) << "every file added or named";
    // Each named folder is followed by its count of files.
    EXPECT_NE(errors[0].find(" : файлов "), std::string::npos);
    ExpectReady();
}

// ---- Delete and Clear ------------------------------------------------------------------------

TEST_F(EditingTest, DeleteTheCurrentRowWithoutAskingWhenFewerThanTwoAreSelected) {
    ListWith(4);
    SetCurrent(1);
    // With nothing selected the current row, /r1, goes, and row 1, now /r2, stays current.
    Trigger("DeleteFileAction"); // nothing selected
    EXPECT_EQ(Names(), (std::vector<std::string>{"/r0", "/r2", "/r3"}));
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);

    Select({0});
    // One selected row still counts as fewer than two, so the current row /r3 goes without a
    // question, not the selected /r0.
    SetCurrent(2); // one row selected, the current row elsewhere: the current row goes
    Trigger("DeleteFileAction");
    EXPECT_EQ(Names(), (std::vector<std::string>{"/r0", "/r2"}));
    EXPECT_EQ(Access(*Form).CurrentRow(), 1) << "the deleted last row: the new last row";
    EXPECT_TRUE(Child<QListView>("ListLB")->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(Texts(TMsgForm::Query).empty());
}

TEST_F(EditingTest, DeleteSeveralSelectedRowsAfterTheQuestion) {
    ListWith(10);
    Select({2, 5, 6});
    SetCurrent(5);
    // The question is declined first, so nothing is removed and the list stays unchanged.
    Answers = {false};
    Trigger("DeleteFileAction");
    EXPECT_EQ(Names().size(), 10u);
    EXPECT_FALSE(Access(*Form).Document().Modified);

    Answers = {true};
    Trigger("DeleteFileAction");
    EXPECT_EQ(Texts(TMsgForm::Query),
              (std::vector<std::string>(2, "Выбрано записей: 3. Удалить ?")));
    // /r2, /r5 and /r6 go. The current row index stays 5, which now holds /r8.
    EXPECT_EQ(Names(), (std::vector<std::string>{"/r0", "/r1", "/r3", "/r4", "/r7", "/r8", "/r9"}));
    EXPECT_EQ(Access(*Form).CurrentRow(), 5);
    EXPECT_EQ(Access(*Form).ListModel().index(5).data().toString(), "/r8");
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Rows remain, so Delete stays enabled.
    EXPECT_TRUE(Form->findChild<QAction*>("DeleteFileAction")->isEnabled());
}

TEST_F(EditingTest, DeletingTheOnlyRowEmptiesTheListAndDisablesTheListCommands) {
    ListWith(1);
    SetCurrent(0);
    Trigger("DeleteFileAction");
    EXPECT_TRUE(Names().empty());
    // With no rows left there is no current row.
    EXPECT_EQ(Access(*Form).CurrentRow(), -1);
    for (const char* name : {"DeleteFileAction", "ClearAction", "FindAction"})
        EXPECT_FALSE(Form->findChild<QAction*>(name)->isEnabled()) << name;
}

TEST_F(EditingTest, ClearKeepsTheHeaderAndAsksFirst) {
    ListWith(3);
    List().Description = "descr";
    List().BaseDir = Dir.path();
    List().CheckedCount = 2;
    // The first Clear is declined and the second accepted.
    Answers = {false, true};
    Trigger("ClearAction");
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_FALSE(Access(*Form).Document().Modified);

    Trigger("ClearAction");
    EXPECT_EQ(Texts(TMsgForm::Query), (std::vector<std::string>(2, "Очистить список ?")));
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(Access(*Form).Document().Modified);
    // Only the entries go: the description, base directory and checked count stay as they were.
    EXPECT_EQ(List().Description, "descr");
    EXPECT_EQ(List().BaseDir, Dir.path());
    EXPECT_EQ(List().CheckedCount, 2);
    for (const char* name : {"DeleteFileAction", "ClearAction", "FindAction"})
        EXPECT_FALSE(Form->findChild<QAction*>(name)->isEnabled()) << name;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- Find --------------------------------------------------------------------------------------

TEST_F(EditingTest, FindMovesTheCurrentRowOrSaysNothingWasFound) {
    // Only /a/TMP holds tmp, and only when case is ignored.
    const char* rows[] = {"/a/0", "/a/TMP", "/a/2", "/a/3", "/a/4"};
    for (const char* name : rows)
        Access(*Form).ListModel().AppendItem(Item(name));
    Access(*Form).UpdateCounters();
    SetCurrent(3);
    Trigger("FindAction");
    TFindDialog* dialog = Form->findChild<TFindDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());

    dialog->FindEdt->setText("tmp");
    dialog->FindNextBtn->click(); // down from 3, wraps to row 1
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);

    dialog->MatchCaseCB->setChecked(true);
    SetCurrent(3);
    dialog->FindNextBtn->click();
    // With match case on nothing matches, so the current row stays 3 and a message says so.
    EXPECT_EQ(Access(*Form).CurrentRow(), 3);
    EXPECT_EQ(Texts(TMsgForm::Message),
              (std::vector<std::string>{"Не найдено файлов содержащих строку \"tmp\"."}));

    dialog->MatchCaseCB->setChecked(false);
    dialog->UpRB->setChecked(true);
    dialog->FindEdt->setText("/a/");
    SetCurrent(0);
    dialog->FindNextBtn->click(); // up from 0 wraps to the last row
    EXPECT_EQ(Access(*Form).CurrentRow(), 4);

    Trigger("FindAction"); // the same dialog, keeping its text and options
    // Find shows the same dialog object again rather than a new one.
    EXPECT_EQ(Form->findChild<TFindDialog*>(), dialog);
    EXPECT_TRUE(dialog->UpRB->isChecked());

    // Left open while the list is emptied: nothing happens, nothing is said.
    Answers = {true};
    Trigger("ClearAction");
    Dialogs.clear();
    // With no rows the search does nothing and shows no message.
    dialog->FindNextBtn->click();
    EXPECT_TRUE(Dialogs.empty());
}

} // namespace
