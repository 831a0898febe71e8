// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Export and import of plain lists of file names in the main window, and the unattended
// import (/i) that the window runs when it is created: questions, skipped lines, the file
// written, exit codes, the end of the run, and failures of the files involved.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

class ImportExportTest : public MainWindowTest {
  protected:
    // Each of a.txt, b.txt and c.txt under data holds its own name, so no two of them have the
    // same contents.
    void SetUp() override {
        MainWindowTest::SetUp();
        MakeDir(Dir / "data");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            MakeFile(Data(name), name);
    }

    // Questions and the other dialogs are kept apart.
    void Record(TMsgForm::TKind kind, const std::string& text) override {
        (kind == TMsgForm::Query ? Questions : Messages).push_back(text);
    }

    // A new, empty list in the ready state.
    void NewList() {
        Form = std::make_unique<TMainForm>(Options);
        Form->findChild<QAction*>("CreateAction")->trigger();
    }
    // Queues the answer for the next file dialog; an empty pick pushed directly means a cancelled
    // dialog, and the answers are used up in order.
    void Pick(const std::string& path) { Picks.push_back({QString::fromStdString(path)}); }
    // Entry names in list order, as stored, so whole lists can be compared at once.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < List().Count(); ++i)
            names.push_back(List().Strings(i));
        return names;
    }
    std::string Data(const std::string& name) const { return Dir / ("data/" + name); }

    std::vector<std::string> Questions; // UTF-8
    std::vector<std::string> Messages;  // UTF-8, information and error dialogs
};

// ---- Export
// ---------------------------------------------------------------------------------------

TEST_F(ImportExportTest, ExportWritesEveryNameWithCrLfAndAnEmptyListAsNoBytes) {
    // An empty list yields a zero-byte file, not a lone line end; the single dialog request
    // carries the export title, the filter and the txt suffix.
    NewList();
    Pick(Dir / "empty.txt");
    Trigger("ExportAction");
    EXPECT_EQ(ReadAll(Dir / "empty.txt"), "");
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TFileDialogRequest::SaveFile);
    EXPECT_EQ(Requests[0].Title.toStdString(), "Выберите файл для экспорта");
    EXPECT_EQ(Requests[0].Filter.toStdString(), "Текстовые файлы *.txt|*.txt|Все файлы *.*|*.*");
    EXPECT_EQ(Requests[0].DefaultSuffix, "txt");

    // The Cyrillic name is held in Ansi form and must reach the file byte for byte; the relative
    // ./sub/b.txt is written as listed, and every name, the last included, ends in CR LF.
    const std::string cyrillic = Ansi("/данные/файл.txt");
    for (const std::string& name : {Data("a.txt"), std::string("./sub/b.txt"), cyrillic})
        Access(*Form).ListModel().AppendItem(Item(name));
    Pick(Dir / "list.txt");
    Trigger("ExportAction");
    EXPECT_EQ(ReadAll(Dir / "list.txt"), Data("a.txt") + "\r\n./sub/b.txt\r\n" + cyrillic + "\r\n");
}

TEST_F(ImportExportTest, ExportOverAnExistingFileAsksFirst) {
    NewList();
    Access(*Form).ListModel().AppendItem(Item("/x"));
    MakeFile(Dir / "list.txt", "old\r\n");
    Pick(Dir / "list.txt");
    // Refusing the overwrite question leaves the old contents in place and returns without opening
    // the file dialog again.
    Answers = {false};
    Trigger("ExportAction");
    EXPECT_EQ(ReadAll(Dir / "list.txt"), "old\r\n");
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0], "Файл " + Dir / "list.txt" + " существует. Переписать?");
    EXPECT_EQ(Requests.size(), 1u); // the dialog is not shown again

    Pick(Dir / "list.txt");
    Answers = {true};
    Trigger("ExportAction");
    EXPECT_EQ(ReadAll(Dir / "list.txt"), "/x\r\n");

    // Cancelled: nothing is written or asked.
    Picks.push_back({});
    Trigger("ExportAction");
    // There are still two questions, one from each earlier run: a cancelled dialog never reaches
    // the overwrite question.
    EXPECT_EQ(Questions.size(), 2u);
}

TEST_F(ImportExportTest, ExportThatCannotWriteReachesTheLastResortDisplay) {
    NewList();
    Access(*Form).ListModel().AppendItem(Item("/x"));
    // The folder does not exist, so writing fails; the failure text must name the path, and the
    // cursor and the ready state are restored afterwards.
    Pick(Dir / "no/such/dir/list.txt");
    Trigger("ExportAction");
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_NE(Failures[0].find(Dir / "no/such/dir/list.txt"), std::string::npos);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

// ---- Interactive import
// ---------------------------------------------------------------------------

TEST_F(ImportExportTest, ExportedListImportsBackInOrderAndLastRowBecomesCurrent) {
    NewList();
    for (const char* name : {"c.txt", "a.txt", "b.txt"})
        Access(*Form).ListModel().AppendItem(Item(Data(name)));
    Pick(Dir / "list.txt");
    Trigger("ExportAction");
    // Names are taken after the export, in the c, a, b order they were added, so the import must
    // keep the file's order rather than sort it.
    const std::vector<std::string> exported = Names();

    NewList();
    Pick(Dir / "list.txt");
    Trigger("ImportAction");
    EXPECT_EQ(Names(), exported);
    EXPECT_TRUE(Access(*Form).Document().Modified);
    // Three rows are imported, so the last one, row 2, becomes current.
    EXPECT_EQ(Access(*Form).CurrentRow(), 2);
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text().toStdString(), "Файлов: 3");
    EXPECT_TRUE(Form->findChild<QAction*>("CalcAllAction")->isEnabled());
    ASSERT_EQ(Requests.size(), 2u);
    // Requests[0] is the export's save dialog; the import's request is the second one, and it
    // opens files.
    EXPECT_EQ(Requests[1].Kind, TFileDialogRequest::OpenFiles);
    EXPECT_EQ(Requests[1].Title.toStdString(), "Выберите файл для импорта");
    EXPECT_EQ(Requests[1].DefaultSuffix, "txt");
    EXPECT_TRUE(Questions.empty() && Messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ImportExportTest, ImportReadsEveryLineEndSkipsMissingNamesAndStopsAtNul) {
    NewList();
    // CR LF, lone CR and lone LF; a blank line, a name with a trailing blank, a missing file;
    // a NUL ends the text.
    MakeFile(Dir / "list.txt", Data("a.txt") + "\r\n\r\n" + Data("b.txt") + "\r" + Data("c.txt") +
                                   " \n" + Data("missing.txt") + "\n" + Data("c.txt") +
                                   std::string("\0", 1) + Data("a.txt") + "\r\n");
    Pick(Dir / "list.txt");
    Trigger("ImportAction");
    // Only a, b and c arrive: the blank line, the missing file and whatever follows the NUL add no
    // entries, and no message dialog is raised.
    EXPECT_EQ(Names(), (std::vector<std::string>{Data("a.txt"), Data("b.txt"), Data("c.txt")}));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ImportExportTest, ImportAsksAboutNamesAlreadyListedAndTheCurrentVerificationFile) {
    NewList();
    Access(*Form).ListModel().AppendItem(Item(Data("a.txt")));
    Access(*Form).Document().Modified = false;
    Pick(Dir / "list.vrf");
    // Save As gives the document the file name list.vrf, which the import must then recognise as
    // the current verification file.
    Trigger("SaveAsAction");
    ASSERT_EQ(Access(*Form).Document().FileName, Dir / "list.vrf");
    MakeFile(Dir / "list.txt", Data("a.txt") + "\n" + Dir / "list.vrf" + "\n" + Data("b.txt") +
                                   "\n" + Data("b.txt") + "\n");
    Pick(Dir / "list.txt");
    // Answers go to the questions in order. The answer is yes for the listed a.txt, so it appears
    // twice, and no for list.vrf. The first b.txt is new and asks nothing, and the answer is no
    // for the second, so b appears once.
    Answers = {true, false, false};
    Trigger("ImportAction");
    EXPECT_EQ(Questions,
              (std::vector<std::string>{
                  "Файл " + Data("a.txt") + " уже имеется в списке верификации. Добавить?",
                  "Файл " + Dir / "list.vrf" + " является текущим файлом верификации. Добавить?",
                  "Файл " + Data("b.txt") + " уже имеется в списке верификации. Добавить?"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{Data("a.txt"), Data("a.txt"), Data("b.txt")}));
}

TEST_F(ImportExportTest, RelativeNamesAreFoundFromTheCurrentDirectoryAndKeptAsWritten) {
    NewList();
    MakeFile(Dir / "list.txt", "./data/a.txt\n./a.txt\n");
    const auto previous = std::filesystem::current_path();
    // The relative names resolve against the current directory: ./data/a.txt exists under Dir,
    // while ./a.txt does not and is dropped. The directory is restored before the checks, so later
    // tests do not run in Dir.
    std::filesystem::current_path(Dir.path());
    Pick(Dir / "list.txt");
    Trigger("ImportAction");
    std::filesystem::current_path(previous);
    EXPECT_EQ(Names(), std::vector<std::string>{"./data/a.txt"});
}

TEST_F(ImportExportTest, NextOpenStartsInTheDirectoryOfTheImportedFile) {
    NewList();
    MakeFile(Dir / "data/list.txt", "");
    Pick(Dir / "data/list.txt");
    Trigger("ImportAction");
    EXPECT_EQ(Names(), std::vector<std::string>{});
    Picks.push_back({});
    Trigger("OpenAction");
    Picks.push_back({});
    Trigger("ImportAction");
    // Requests[0] is the import itself; the cancelled Open and Import that follow both start in
    // data, the folder of the imported file.
    ASSERT_EQ(Requests.size(), 3u);
    EXPECT_EQ(Requests[1].StartDir.toStdString(), Dir / "data");
    EXPECT_EQ(Requests[2].StartDir.toStdString(), Dir / "data");
}

TEST_F(ImportExportTest, ImportOfAFileThatCannotBeReadRestoresTheWindow) {
    NewList();
    Access(*Form).ListModel().AppendItem(Item(Data("a.txt")));
    Pick(Dir / "data"); // a directory has no lines to read
    Trigger("ImportAction");
    ASSERT_EQ(Failures.size(), 1u);
    // The existing entry survives the failed import, and the current row, the counter and the
    // cursor are back as before.
    EXPECT_EQ(Names(), std::vector<std::string>{Data("a.txt")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_EQ(Access(*Form).CurrentRow(), 0);
    EXPECT_EQ(Child<QLabel>("FileCountLbl")->text().toStdString(), "Файлов: 1");
}

// ---- Unattended import
// ----------------------------------------------------------------------------

class UnattendedImport : public ImportExportTest {
  protected:
    // Writes the import list and creates the window, which runs the import.
    void Run(const std::string& contents, const std::string& listName = "files.txt") {
        // Constructing the form with ImportFileOption set runs the import, and the tests read its
        // results straight after construction.
        MakeFile(Dir / listName, contents);
        Options.ImportFileOption = Dir / listName;
        Form = std::make_unique<TMainForm>(Options);
    }
    std::string ThreeFiles() const {
        // The first line is the description, followed by three names, each ending in CR LF.
        return "описание\r\n" + Data("a.txt") + "\r\n" + Data("b.txt") + "\r\n" + Data("c.txt") +
               "\r\n";
    }
};

TEST_F(UnattendedImport, AllFilesPresentSavesTheListBesideTheImportFile) {
    Options.BaseDirOption = Dir / "data";
    // An older list already at files.txt.vrf must be replaced by the new one.
    MakeFile(Dir / "files.txt.vrf", "an older list");
    // The contents go through Ansi, yet the description field must still show the UTF-8 text.
    Run(Ansi(ThreeFiles()));
    EXPECT_EQ(Form->ExitCode(), TExitCode::Ok);
    EXPECT_TRUE(Messages.empty() && Questions.empty());
    EXPECT_EQ(Access(*Form).Document().FileName, Dir / "files.txt.vrf");
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready); // without /c the operator works on
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(List().BaseDir, Dir / "data");
    EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), Dir / "data");
    EXPECT_EQ(Child<QLineEdit>("DescrEdt")->text().toStdString(), "описание");
    EXPECT_FALSE(Access(*Form).EndRequested());

    TVerItemList saved(Options.ProgramDir);
    ASSERT_TRUE(saved.Read(Dir / "files.txt.vrf"));
    EXPECT_EQ(Utf8(saved.Description), "описание");
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_TRUE(saved.Items(2).Calculated);
    // The saved entries are checked against the files with the list's base folder set to Dir, and
    // the whole check must pass.
    saved.BaseDir = Dir.path();
    EXPECT_TRUE(CheckWholeList(saved).Passed());
}

TEST_F(UnattendedImport, WithCloseAfterRunTheWindowStaysLockedAndTheRunEnds) {
    Options.CloseAfterRun = true;
    Run(ThreeFiles());
    EXPECT_EQ(Form->ExitCode(), TExitCode::Ok);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Busy);
    EXPECT_TRUE(Access(*Form).EndRequested());
    EXPECT_TRUE(Access(*Form).Options().CloseAfterRun); // not cleared: a later Check all still ends

    Form.reset();
    ResetDialogsForEnd();
    // With a five-second timeout the end is not requested at once; instead the Timer is armed at 5
    // × 1000 = 5000 ms.
    Options.TimeoutSeconds = 5;
    Run(ThreeFiles());
    EXPECT_FALSE(Access(*Form).EndRequested());
    EXPECT_TRUE(Child<QTimer>("Timer")->isActive());
    EXPECT_EQ(Child<QTimer>("Timer")->interval(), 5000);
}

TEST_F(UnattendedImport, OneLineGivesAnEmptyListThatIsSaved) {
    // A file holding only its description line still produces a saved list, with zero entries and
    // that description.
    Run("только описание");
    EXPECT_EQ(Form->ExitCode(), TExitCode::Ok);
    TVerItemList saved(Options.ProgramDir);
    ASSERT_TRUE(saved.Read(Dir / "files.txt.vrf"));
    EXPECT_EQ(saved.Count(), 0);
    EXPECT_EQ(saved.Description, "только описание");
}

TEST_F(UnattendedImport, AHashNotCalculatedSavesNothingAndGivesTwo) {
    // A missing file, and a blank line (an entry with no file): neither has a hash.
    for (const std::string& bad : {Data("missing.txt"), std::string()}) {
        SCOPED_TRACE("bad line: " + bad);
        MakeFile(Dir / "files.txt.vrf", "older");
        Options.CloseAfterRun = true;
        // After the description come a, the bad line and b; the missing name and the blank line
        // both enter the list, giving three entries, but they have no hash.
        Run("d\n" + Data("a.txt") + "\n" + bad + "\n" + Data("b.txt") + "\n");
        EXPECT_EQ(Form->ExitCode(), TExitCode::ImportIncomplete);
        // The older file is left as it was: the incomplete list is not written.
        EXPECT_EQ(ReadAll(Dir / "files.txt.vrf"), "older");
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        EXPECT_EQ(List().Count(), 3); // missing names still enter the list
        EXPECT_TRUE(Access(*Form).EndRequested());
        // Each pass builds a fresh window, so the form and the recorded dialogs are cleared before
        // the next bad line.
        Form.reset();
        ResetDialogsForEnd();
    }
}

TEST_F(UnattendedImport, WithoutCloseAfterRunTheOperatorSeesWhichFilesHaveNoHash) {
    // The lines are 1 the description d, 2 a.txt, 3 missing.txt, 4 blank and 5 b.txt, so the
    // report counts two files without a hash and names the blank one by its line number, 4.
    Run("d\n" + Data("a.txt") + "\n" + Data("missing.txt") + "\n\n" + Data("b.txt") + "\n");
    EXPECT_EQ(Form->ExitCode(), TExitCode::ImportIncomplete);
    EXPECT_EQ(Messages,
              std::vector<std::string>{
                  "Файл верификации не сохранен: " + Dir / "files.txt.vrf" +
                  "\nЗначение Хэш-функции не рассчитано для файлов: 2\n\n" + Data("missing.txt") +
                  " : файл не найден\nСтрока 4 списка импорта : имя файла не задано"});
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    // Without CloseAfterRun the end is not requested, which leaves the operator at the report.
    EXPECT_FALSE(Access(*Form).EndRequested());
}

TEST_F(UnattendedImport, SaveThatFailsGivesFourAndKeepsWhatIsThere) {
    // A directory where the list would go cannot be replaced.
    MakeDir(Dir / "files.txt.vrf");
    Options.CloseAfterRun = true;
    Run(ThreeFiles());
    // SaveFailed comes with one reported failure, and the directory is still in place.
    EXPECT_EQ(Form->ExitCode(), TExitCode::SaveFailed);
    EXPECT_EQ(Failures.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "files.txt.vrf"));
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(Access(*Form).EndRequested());
}

TEST_F(UnattendedImport, ImportListThatCannotBeReadGivesTwoAndEnds) {
    // A directory given as the import list cannot be read. The result is one failure, no .vrf
    // beside it and the cursor restored, and with CloseAfterRun the run ends.
    MakeDir(Dir / "list.d");
    Options.ImportFileOption = Dir / "list.d";
    Options.CloseAfterRun = true;
    Form = std::make_unique<TMainForm>(Options);
    EXPECT_EQ(Form->ExitCode(), TExitCode::ImportIncomplete);
    EXPECT_EQ(Failures.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Dir / "list.d.vrf"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Access(*Form).EndRequested());
}

TEST_F(UnattendedImport, CalculationCutShortByAFailureGivesTwoAndEnds) {
    // The hook throws while the calculation processes events. Its message becomes the single
    // failure, nothing is saved, and the window returns to Ready.
    SetProcessEventsHook([] { throw std::runtime_error("disk gone"); });
    Options.CloseAfterRun = true;
    Run(ThreeFiles());
    EXPECT_EQ(Form->ExitCode(), TExitCode::ImportIncomplete);
    EXPECT_EQ(Failures, std::vector<std::string>{"disk gone"});
    EXPECT_FALSE(std::filesystem::exists(Dir / "files.txt.vrf"));
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(Access(*Form).EndRequested());
}

} // namespace
