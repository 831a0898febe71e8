// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The calculate and check commands of the main window, driven through their actions with
// dialogs answered by hooks: the loop over selected rows (progress, deselection, result
// text), the current row alone, the empty list, Check all with its summaries, the break,
// closing the window during a run, failures inside a run, the unattended decision at the
// end of Check all and the start-up check.
#include "core/runengine.h"
#include "core/verlist.h"
#include "quelt_version.h"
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
#include "util/text.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// What the window showed when it let events run before an entry.
struct Shown {
    std::string Status; // UTF-8
    int Gauge;
    bool GaugeShown;
};

std::string U(const std::string& cp1251) {
    return Utf8(cp1251);
}

class CalcCheckTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SetProgressInterval(std::chrono::nanoseconds(0));
        // Files hashed on the window's thread: events run exactly once before each entry.
        SetRunWorkers(0);
    }

    void TearDown() override {
        Form.reset();
        SetProgressInterval(std::chrono::milliseconds(15));
        SetRunWorkers(-1);
        SetRunHasher({});
        MainWindowTest::TearDown();
    }

    void BeforeEvents() override {
        ++EventSteps;
        if (Form && Access(*Form).State() == TWorkState::Running)
            Seen.push_back({U(Access(*Form).StatusText()), Child<QProgressBar>("Gauge")->value(),
                            !Child<QProgressBar>("Gauge")->isHidden()});
        if (OnEvents)
            OnEvents(EventSteps);
    }
    // Every question is answered No.
    int Answer(TMsgForm& form) override {
        Record(form.Kind, form.Text().toStdString());
        return form.Kind == TMsgForm::Query ? mrNo : mrOk;
    }
    void ShowFailure(const std::string& message) override {
        MainWindowTest::ShowFailure(message);
        DialogsAtFailure = Dialogs.size();
    }

    // Files f00.txt ... with distinct contents, listed, calculated and saved as list.vrf.
    std::string SavedList(int count, const std::string& description = "") {
        TVerItemList list(Options.ProgramDir);
        list.Description = Ansi(description);
        for (int i = 0; i < count; ++i) {
            const std::string name = Name(i);
            MakeFile(name, "contents " + std::to_string(i));
            auto item = std::make_unique<TVerItem>();
            item->FileName = name;
            list.AddItem(std::move(item));
        }
        CalcWholeList(list);
        EXPECT_TRUE(list.Write(Dir / "list.vrf"));
        return Dir / "list.vrf";
    }
    std::string Name(int i) const {
        return Dir / ((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt");
    }
    // The window with the list opened through the Open command.
    void OpenList(int count, const std::string& description = "") {
        const std::string vrf = SavedList(count, description);
        if (!Form)
            Form = std::make_unique<TMainForm>(Options);
        Picks = {{QString::fromStdString(vrf)}};
        Trigger("OpenAction");
        ASSERT_EQ(List().Count(), count);
        Dialogs.clear();
        Seen.clear();
        EventSteps = 0;
    }

    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index :
             Child<QListView>("ListLB")->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    TVerItem& Entry(int i) { return List().Items(i); }

    std::string SuccessText(int files) const {
        return "Проверка целостности прошла успешно\nПроверено файлов: " + std::to_string(files) +
               "\nИмя файла верификации: " + Dir / "list.vrf" +
               "\nОписание: список\nДата создания: " + U(DateTimeToStr(List().CreationDate));
    }
    std::string FailureHead(int files, int errors) const {
        return "Проверено файлов: " + std::to_string(files) +
               "\nЧисло ошибок, обнаруженных в результате проверки целостности : " +
               std::to_string(errors) + "\nИмя файла верификации: " + Dir / "list.vrf" +
               "\nОписание: список\nДата создания: " + U(DateTimeToStr(List().CreationDate)) +
               "\n\n";
    }

    size_t DialogsAtFailure = 0;
    std::vector<Shown> Seen;
    int EventSteps = 0;
    std::function<void(int)> OnEvents;
};

// ---- Calculate and Check on selected rows
// --------------------------------------------------------

TEST_F(CalcCheckTest, ThreeSelectedRowsAreProcessedInOrderWithProgressAndLoseTheirSelection) {
    OpenList(10);
    for (int i = 0; i < 10; ++i)
        MakeFile(Name(i), "changed " + std::to_string(i));
    SetCurrent(0);
    Select({2, 5, 7});
    Trigger("CalcAction");

    // Before each entry the window shows the step before it, done: each entry is 1000 steps
    // of the bar.
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Seen[1].Status, "Расчет 1 из 3  " + Name(2));
    EXPECT_EQ(Seen[2].Status, "Расчет 2 из 3  " + Name(5));
    EXPECT_EQ(Seen[1].Gauge, 1000);
    EXPECT_EQ(Seen[2].Gauge, 2000);
    EXPECT_TRUE(Seen[1].GaugeShown);
    EXPECT_EQ(Child<QProgressBar>("Gauge")->maximum(), 3000);
    EXPECT_EQ(Child<QProgressBar>("Gauge")->value(), 3000);
    EXPECT_TRUE(Child<QProgressBar>("Gauge")->isHidden());

    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(Status(), "Рассчитано файлов (3) Ошибок (0)");
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(Dialogs.empty());
    // Only the selected entries were calculated: the others still hold the old values.
    for (const int i : {2, 5, 7})
        EXPECT_TRUE(Entry(i).Check(Dir.path())) << i;
    for (const int i : {0, 1, 3, 4, 6, 8, 9})
        EXPECT_FALSE(Entry(i).Check(Dir.path())) << i;
}

TEST_F(CalcCheckTest, CheckOnSelectedRowsCountsAndMarksFailures) {
    OpenList(10);
    MakeFile(Name(5), "changed");
    ASSERT_EQ(::unlink(Name(7).c_str()), 0);
    SetCurrent(0);
    Select({2, 5, 7});
    Trigger("CheckAction");

    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Seen[2].Status, "Проверка 2 из 3  " + Name(5));
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(Status(), "Проверено файлов (3) Ошибок (2)");
    EXPECT_EQ(List().CheckedCount, 3);
    EXPECT_EQ(List().ErrorCount, 2);
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->text().toStdString(), "Ошибок: 2");
    EXPECT_EQ(U(Entry(5).CheckMessage), "файл искажен");
    EXPECT_EQ(U(Entry(7).CheckMessage), "файл не найден");
    EXPECT_FALSE(Entry(0).Checked);
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(CalcCheckTest, WithFewerThanTwoSelectedRowsOnlyTheCurrentRowIsProcessed) {
    OpenList(5);
    for (const bool oneSelected : {false, true}) {
        SCOPED_TRACE(oneSelected ? "one other row selected" : "nothing selected");
        Child<QListView>("ListLB")->clearSelection();
        SetCurrent(3);
        if (oneSelected)
            Select({1});
        const std::vector<int> before = SelectedRows();
        MakeFile(Name(3), "changed");
        Trigger("CheckAction");
        EXPECT_EQ(Status(), "Проверено файлов (1) Ошибок (1)");
        EXPECT_TRUE(Entry(3).Checked);
        EXPECT_FALSE(Entry(1).Checked);

        Trigger("CalcAction");
        EXPECT_EQ(Status(), "Рассчитано файлов (1) Ошибок (0)");
        EXPECT_FALSE(Entry(3).Checked);
        EXPECT_EQ(SelectedRows(), before);
        // The window stays alive, but shows no progress.
        for (const Shown& shown : Seen) {
            EXPECT_FALSE(shown.GaugeShown);
            EXPECT_EQ(shown.Status.find("из"), std::string::npos) << shown.Status;
        }
        EXPECT_FALSE(Child<QProgressBar>("Gauge")->isVisible());
        MakeFile(Name(3), "contents 3");
        Entry(3).Calc(Dir.path());
    }
}

TEST_F(CalcCheckTest, CalculateWithAMissingFileCountsAnErrorAndMarksTheRow) {
    OpenList(4);
    List().CheckedCount = 7;
    ASSERT_EQ(::unlink(Name(1).c_str()), 0);
    SetCurrent(0);
    Select({0, 1});
    Trigger("CalcAction");
    EXPECT_EQ(U(Entry(1).CalcMessage), "файл не найден");
    EXPECT_TRUE(Access(*Form)
                    .ListModel()
                    .data(Access(*Form).ListModel().index(1), TFileListModel::FailedRole)
                    .toBool());
    EXPECT_EQ(List().ErrorCount, 1);
    EXPECT_EQ(List().CheckedCount, 7);
    EXPECT_EQ(Status(), "Рассчитано файлов (2) Ошибок (1)");
    EXPECT_TRUE(Access(*Form).Document().Modified);
}

TEST_F(CalcCheckTest, EmptyListCalculatesOnlyTheListHash) {
    Form = std::make_unique<TMainForm>(Options);
    Trigger("CreateAction");
    List().Version = "1.0";
    // Reached even with the commands disabled, as they are for an empty list.
    for (const char* name : {"CalcAction", "CheckAction"}) {
        Child<QAction>(name)->setEnabled(true);
        Trigger(name);
    }
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(Status(), "");

    Child<QAction>("CalcAllAction")->setEnabled(true);
    Trigger("CalcAllAction");
    EXPECT_EQ(List().Version, kQueltVersion);
    EXPECT_TRUE(List().ListHashCalculated);
    THashValue hash{};
    ASSERT_TRUE(List().GetHash(hash));
    EXPECT_EQ(hash, List().ListHash);
    EXPECT_EQ(Status(), "Рассчитано файлов (0) Ошибок (0)");
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(CalcCheckTest, CalculateAllStoresVersionListHashAndResetsTheCheckedCounter) {
    OpenList(3);
    List().Version = "1.9";
    List().CheckedCount = 3;
    MakeFile(Name(1), "changed");
    Select({0, 1}); // the selection is neither used nor changed
    Trigger("CalcAllAction");
    EXPECT_EQ(Status(), "Рассчитано файлов (3) Ошибок (0)");
    EXPECT_EQ(List().Version, kQueltVersion);
    EXPECT_EQ(List().CheckedCount, 0);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Seen.size(), 3u + 3u); // each entry, then each written while hashing the list
    EXPECT_EQ(Seen[2].Status, "Расчет 2 из 3  " + Name(1));
    // Check all now passes: the list hash covers the new values.
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Message);
}

// ---- Check all
// ------------------------------------------------------------------------------------

TEST_F(CalcCheckTest, CheckAllOfAnIntactListShowsTheSuccessSummary) {
    OpenList(3, "список");
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Message);
    EXPECT_EQ(Dialogs[0].Text, SuccessText(3));
    EXPECT_EQ(Status(), "Проверено файлов (3) Ошибок (0)");
    EXPECT_TRUE(Access(*Form).Document().CheckReport.Passed());
    // The last entry's progress is on show while the list's own hash is computed.
    EXPECT_EQ(Seen.back().Status, "Проверка 3 из 3  " + Name(2));
    EXPECT_EQ(Seen.back().Gauge, 3000);
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_EQ(Access(*Form).EndRequested(), false);
}

TEST_F(CalcCheckTest, CheckAllWithAChangedFileListsItUnderTheSummaryHead) {
    OpenList(3, "список");
    MakeFile(Name(1), "changed");
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    // The list's own hash is not compared once a file failed.
    EXPECT_EQ(Dialogs[0].Text, FailureHead(3, 1) + Name(1) + " : файл искажен");
    ASSERT_EQ(Access(*Form).Document().CheckReport.Failures.size(), 1u);
    EXPECT_EQ(Access(*Form).Document().CheckReport.Failures[0].Index, 1);
    EXPECT_EQ(Access(*Form).Document().CheckReport.Failures[0].Outcome, TEntryOutcome::Altered);
    EXPECT_EQ(Status(), "Проверено файлов (3) Ошибок (1)");
    EXPECT_EQ(Child<QLabel>("ErrorCountLbl")->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    EXPECT_TRUE(Access(*Form)
                    .ListModel()
                    .data(Access(*Form).ListModel().index(1), TFileListModel::FailedRole)
                    .toBool());
}

TEST_F(CalcCheckTest, CheckAllOfIntactFilesWithADamagedListHash) {
    OpenList(3, "список");
    List().ListHash[0] ^= 1;
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Text, FailureHead(3, 1) + "Файл верификации искажен");
    EXPECT_EQ(Status(), "Проверено файлов (3) Ошибок (1)");

    // Calculate on one entry changes the list, so the stored list hash no longer matches.
    List().ListHash[0] ^= 1;
    Dialogs.clear();
    MakeFile(Name(0), "changed");
    SetCurrent(0);
    Trigger("CalcAction");
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Text, FailureHead(3, 1) + "Файл верификации искажен");
}

TEST_F(CalcCheckTest, EscDuringEntryFiveStopsAfterItWithoutSummary) {
    OpenList(100, "список");
    // Esc arrives while entry 5 is checked: it is seen when events run after it.
    OnEvents = [this](int step) {
        if (step == 6)
            QTest::keyClick(Form.get(), Qt::Key_Escape);
    };
    Trigger("CheckAllAction");
    EXPECT_EQ(List().CheckedCount, 5);
    EXPECT_TRUE(Entry(4).Checked);
    EXPECT_FALSE(Entry(5).Checked);
    // The list's hash was still computed (every entry written) and compared.
    EXPECT_EQ(EventSteps, 6 + 100);
    EXPECT_EQ(List().ErrorCount, 0);
    EXPECT_EQ(Status(), "Операция была прервана пользователем. Проверено файлов (5) Ошибок (0)");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text, "Операция была прервана пользователем. ");
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

TEST_F(CalcCheckTest, BreakButtonStopsCalculateOnSelectedRowsLeavingTheRestSelected) {
    OpenList(6);
    SetCurrent(0);
    Select({0, 1, 2, 3, 4});
    // Clicked while row 1 is calculated: seen after it.
    OnEvents = [this](int step) {
        if (step == 3)
            Child<QToolButton>("BreakBtn")->click();
    };
    Trigger("CalcAction");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Status(), "Операция была прервана пользователем. Рассчитано файлов (2) Ошибок (0)");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Text, "Операция была прервана пользователем. ");
    EXPECT_TRUE(Access(*Form).Document().Modified);
}

// Processed rows leave the selection together as often as the progress is shown; rows in
// between that were never selected stay unselected, and unprocessed ones stay selected.
TEST_F(CalcCheckTest, ScatteredSelectionLosesOnlyItsProcessedRowsWhenTakenOutTogether) {
    OpenList(10);
    SetCurrent(0);
    Select({1, 3, 4, 6, 8});
    OnEvents = [this](int step) {
        if (step == 5) // while row 6 (the fourth selected) runs
            Child<QToolButton>("BreakBtn")->click();
    };
    Trigger("CalcAction");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{8}));
}

TEST_F(CalcCheckTest, ClosingTheWindowDuringCheckAllBreaksItThenClosesIt) {
    OpenList(10, "список");
    Form->show();
    // Closed while entry 2 is checked: the run stops after it, as after a break.
    OnEvents = [this](int step) {
        if (step == 3)
            Form->close();
    };
    Trigger("CheckAllAction");
    EXPECT_EQ(List().CheckedCount, 2);
    // Once the command is over the window closes the usual way: a check changed nothing to
    // save, so nothing is asked.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Access(*Form).EndRequested());
    for (const auto& dialog : Dialogs)
        EXPECT_NE(dialog.Kind, TMsgForm::Query) << dialog.Text;
}

TEST_F(CalcCheckTest, FailureInsideARunStillCompletesItThenReachesTheLastResortDisplay) {
    OpenList(5, "список");
    OnEvents = [](int step) {
        if (step == 3)
            throw std::runtime_error("disk gone");
    };
    Trigger("CheckAllAction");
    EXPECT_EQ(List().CheckedCount, 2);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_TRUE(Child<QProgressBar>("Gauge")->isHidden());
    ASSERT_EQ(Failures, std::vector<std::string>{"disk gone"});
    // The completion came first: a check cut short is not reported as passed.
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(DialogsAtFailure, 1u);

    // Calculate: the entries reached keep their values, but the list is not marked modified.
    Dialogs.clear();
    Failures.clear();
    EventSteps = 0;
    SetCurrent(0);
    Select({0, 1, 2, 3});
    Trigger("CalcAction");
    EXPECT_EQ(Failures.size(), 1u);
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3}));

    // Calculate all: Version and the list hash stay as they were.
    Failures.clear();
    EventSteps = 0;
    List().Version = "1.0";
    const THashValue listHash = List().ListHash;
    Trigger("CalcAllAction");
    EXPECT_EQ(Failures.size(), 1u);
    EXPECT_EQ(List().Version, "1.0");
    EXPECT_EQ(List().ListHash, listHash);
    EXPECT_FALSE(Access(*Form).Document().Modified);
}

TEST_F(CalcCheckTest, FailureWhileHashingTheListFailsACheckThatEndsTheProgram) {
    OpenList(2, "список");
    // Steps 1 and 2 run before the entries; step 3 while the list is written for its hash.
    OnEvents = [](int step) {
        if (step == 3)
            throw std::runtime_error("event handler failed");
    };
    Access(*Form).Options().CloseAfterRun = true;
    Trigger("CheckAllAction");
    EXPECT_EQ(List().CheckedCount, 2);
    EXPECT_EQ(Form->ExitCode(), TExitCode::CheckFailed);
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_EQ(Failures, std::vector<std::string>{"event handler failed"});
    EXPECT_TRUE(Access(*Form).EndRequested());
}

// ---- Hashing on worker threads
// --------------------------------------------------------------------

// What a check of all files left for the operator and a scheduled job to see.
struct CheckOutcome {
    std::vector<std::string> Dialogs;
    std::string Status;
    int Checked, Errors, ExitCode;
    std::vector<bool> FailedRows;
    bool operator==(const CheckOutcome&) const = default;
};

void PrintTo(const CheckOutcome& o, std::ostream* out) {
    *out << "status '" << o.Status << "', checked " << o.Checked << ", errors " << o.Errors
         << ", exit code " << o.ExitCode << ", failed rows";
    for (const bool failed : o.FailedRows)
        *out << ' ' << failed;
    for (const std::string& dialog : o.Dialogs)
        *out << "\n  dialog: " << dialog;
}

// The same dialogs, status line, counters, row marks and exit codes whether the files are
// hashed on the window's thread, by one worker or by more workers than CPUs, for each kind
// of list.
TEST_F(CalcCheckTest, WorkersGiveTheSameResultsAsTheWindowsThread) {
    const std::vector<std::pair<const char*, std::function<void()>>> damages{
        {"intact", [] {}},
        {"altered", [this] { MakeFile(Name(1), "changed"); }},
        {"missing", [this] { ASSERT_EQ(::unlink(Name(2).c_str()), 0); }},
        {"unreadable",
         [this] {
             ASSERT_EQ(::unlink(Name(3).c_str()), 0);
             MakeFifo(Name(3));
         }},
        {"never calculated", [this] { Entry(0).Calculated = false; }},
        {"list hash damaged", [this] { List().ListHash[0] ^= 1; }},
    };
    const int many = static_cast<int>(std::thread::hardware_concurrency()) * 2 + 1;
    for (const auto& [name, damage] : damages) {
        std::vector<CheckOutcome> outcomes;
        for (const int workers : {0, 1, many}) {
            for (const bool unattended : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(workers) + " workers" +
                             (unattended ? ", unattended" : ""));
                SetRunWorkers(workers);
                Form.reset();
                ResetDialogsForEnd(); // the run under /c before ended the program
                OpenList(4, "список");
                damage();
                Access(*Form).Options().CloseAfterRun = unattended;
                Trigger("CheckAllAction");
                CheckOutcome outcome{{},
                                     Status(),
                                     List().CheckedCount,
                                     List().ErrorCount,
                                     static_cast<int>(Form->ExitCode()),
                                     {}};
                // Each list is made afresh, so its creation date may differ by a second.
                for (const auto& dialog : Dialogs)
                    outcome.Dialogs.push_back(
                        ReplaceStr(dialog.Text, U(DateTimeToStr(List().CreationDate)), "<date>"));
                for (int i = 0; i < 4; ++i)
                    outcome.FailedRows.push_back(
                        Access(*Form)
                            .ListModel()
                            .data(Access(*Form).ListModel().index(i), TFileListModel::FailedRole)
                            .toBool());
                if (workers == 0)
                    outcomes.push_back(outcome);
                else
                    EXPECT_EQ(outcome, outcomes[unattended ? 1 : 0]);
                // The next list writes its files afresh; writing into a FIFO would wait.
                ::unlink(Name(3).c_str());
            }
        }
        EXPECT_EQ(outcomes[0].Errors, std::string(name) == "intact" ? 0 : 1) << name;
    }
}

// A hasher that holds the third file until it is told to stop: Esc pressed while it is hashed
// ends the command at once, leaves that entry as it was, and reports the break.
TEST_F(CalcCheckTest, EscInsideAFileLeavesItUntouchedAndEndsTheCommand) {
    for (const int workers : {0, 3}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        SetRunWorkers(workers);
        Form.reset();
        OpenList(5, "список");
        std::atomic<bool> holding{false};
        SetRunHasher([&](const std::string& path, THashProgress& progress) {
            if (path != Name(2))
                return HashEntryFile(path, progress);
            progress.Start(1 << 30);
            holding = true;
            uint64_t done = 0;
            while (!progress.Report(done)) {
                done += 1 << 20;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return TFileResult{.Outcome = TFileResult::TOutcome::Stopped};
        });
        bool pressed = false;
        OnEvents = [&](int) {
            if (holding && !pressed && Seen.back().Status.starts_with("Проверка 3 из 5")) {
                pressed = true;
                QTest::keyClick(Form.get(), Qt::Key_Escape);
            }
        };
        Trigger("CheckAllAction");
        EXPECT_TRUE(pressed);
        EXPECT_EQ(List().CheckedCount, 2);
        EXPECT_TRUE(Entry(1).Checked);
        EXPECT_FALSE(Entry(2).Checked);
        EXPECT_EQ(Status(),
                  "Операция была прервана пользователем. Проверено файлов (2) Ошибок (0)");
        ASSERT_EQ(Dialogs.size(), 1u);
        EXPECT_EQ(Dialogs[0].Text, "Операция была прервана пользователем. ");
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        OnEvents = nullptr;
        Dialogs.clear();
        SetRunHasher({});
    }
}

// ---- The unattended decision
// ---------------------------------------------------------------------

struct DecisionCase {
    const char* name;
    bool hidden, showOnErrors, closeAfterRun;
    int timeout;
    bool damaged;
    int exitCode;
    int summary; // -1 none, else the dialog kind
    bool endRequested, showWindow, timerRunning;
};

class UnattendedDecision : public CalcCheckTest,
                           public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(UnattendedDecision, SetsExitCodeSummaryWindowAndEnd) {
    const DecisionCase& c = GetParam();
    OpenList(2, "список");
    if (c.damaged)
        MakeFile(Name(0), "changed");
    Access(*Form).Options().HiddenCheck = c.hidden;
    Access(*Form).Options().ShowOnErrors = c.showOnErrors;
    Access(*Form).Options().CloseAfterRun = c.closeAfterRun;
    Access(*Form).Options().TimeoutSeconds = c.timeout;
    Access(*Form).SetShowOnStart(!c.hidden);
    Trigger("CheckAllAction");

    EXPECT_EQ(static_cast<int>(Form->ExitCode()), c.exitCode);
    if (c.summary < 0) {
        EXPECT_TRUE(Dialogs.empty());
    } else {
        ASSERT_EQ(Dialogs.size(), 1u);
        EXPECT_EQ(Dialogs[0].Kind, c.summary);
    }
    EXPECT_EQ(Access(*Form).EndRequested(), c.endRequested);
    EXPECT_EQ(Form->ShowOnStart(), c.showWindow);
    EXPECT_EQ(Child<QTimer>("Timer")->isActive(), c.timerRunning);
    if (c.timerRunning) {
        EXPECT_EQ(Child<QTimer>("Timer")->interval(), c.timeout * 1000);
    }
    // Each switch acts once.
    EXPECT_FALSE(Access(*Form).Options().HiddenCheck);
    EXPECT_FALSE(Access(*Form).Options().CloseAfterRun);
    // After an end request nothing more is written to the status line.
    EXPECT_EQ(Status().starts_with("Проверено файлов"), !c.endRequested);
}

constexpr int kNone = -1;
constexpr int kMsg = TMsgForm::Message;
constexpr int kErr = TMsgForm::Error;

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedDecision,
    ::testing::Values(
        // name, /v, /e, /c, /t, damaged -> exit, summary, end, window shown, timer
        DecisionCase{"c_pass", false, false, true, 0, false, 0, kNone, true, false, false},
        DecisionCase{"c_fail", false, false, true, 0, true, 1, kNone, true, false, false},
        DecisionCase{"ct_pass", false, false, true, 7, false, 0, kMsg, false, true, true},
        DecisionCase{"interactive", false, false, false, 0, true, 0, kErr, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The start-up check
// ---------------------------------------------------------------------------

TEST_F(CalcCheckTest, StartUpOpensTheListWithTheBaseDirectoryOption) {
    SavedList(2, "список");
    MakeDir(Dir / "base");
    Options.CheckFileOption = Dir / "list.vrf";
    Options.BaseDirOption = Dir / "base";
    Form = std::make_unique<TMainForm>(Options);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
    EXPECT_EQ(List().BaseDir, Dir / "base");
    EXPECT_EQ(Access(*Form).Document().FileName, Dir / "list.vrf");
    EXPECT_EQ(Form->windowTitle().toStdString(), "Контроль целостности файлов  list.vrf[*]");
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_EQ(Access(*Form).ListModel().rowCount(), 2);
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_TRUE(Dialogs.empty()); // opened, not checked
}

} // namespace

namespace {

// The search for new files from the window: relative entries in one folder, the list saved
// beside them.
class FindNewFilesTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SetRunWorkers(0);
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        Form = std::make_unique<TMainForm>(Options);
        Trigger("CreateAction");
        List().BaseDir = Dir.path();
        Access(*Form).ListModel().AppendItem(Item("./data/a.txt"));
        Access(*Form).UpdateCounters();
        Trigger("CalcAllAction");
        Picks = {{QString::fromStdString(Dir / "data/list.vrf")}};
        Trigger("SaveAction");
        ASSERT_FALSE(Access(*Form).Document().Modified);
        Dialogs.clear();
    }
    void TearDown() override {
        Form.reset();
        SetRunWorkers(-1);
        MainWindowTest::TearDown();
    }
    void BeforeEvents() override {
        if (OnEvents)
            OnEvents();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < List().Count(); ++i)
            rows.push_back(List().Strings(i));
        return rows;
    }

    std::function<void()> OnEvents;
};

TEST_F(FindNewFilesTest, FoundFilesAreAddedRelativeSelectedAndCheckCleanOnceCalculated) {
    // The list's own file lies in the folder and is never new.
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Message);
    EXPECT_EQ(Dialogs[0].Text, "Новых файлов не найдено");

    // Hidden files, links to files and files in new subfolders are new and may be added; once
    // added, a subfolder holds a listed file and is no longer new itself.
    MakeFile(Dir / "data/c.txt", "gamma");
    MakeFile(Dir / "data/b.txt", "beta");
    MakeFile(Dir / "data/.hidden", "hidden");
    MakeSymlink("a.txt", Dir / "data/link");
    MakeDir(Dir / "data/sub");
    MakeFile(Dir / "data/sub/d.txt", "delta");
    Dialogs.clear();
    Answers = {true};
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text, "Найдено новых файлов: 6\n\n./data/.hidden : новый файл\n"
                               "./data/b.txt : новый файл\n./data/c.txt : новый файл\n"
                               "./data/link : новый файл\n./data/sub : новый файл\n"
                               "./data/sub/d.txt : новый файл");
    EXPECT_EQ(Dialogs[1].Kind, TMsgForm::Query);
    EXPECT_EQ(Dialogs[1].Text, "Добавить новые файлы в список верификации?");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"./data/a.txt", "./data/.hidden", "./data/b.txt",
                                        "./data/c.txt", "./data/link", "./data/sub/d.txt"}));
    EXPECT_TRUE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);
    EXPECT_EQ(Child<QListView>("ListLB")->selectionModel()->selectedRows().size(), 5);

    Trigger("CalcAction"); // the new rows alone
    EXPECT_EQ(Status(), "Рассчитано файлов (5) Ошибок (0)");
    Trigger("SaveAction");
    EXPECT_FALSE(Access(*Form).Document().Modified);
    Access(*Form).Options().ReportNewFiles = true;
    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Message);
    EXPECT_TRUE(Dialogs[0].Text.starts_with("Проверка целостности прошла успешно\nПроверено "
                                            "файлов: 6"))
        << Dialogs[0].Text;
}

// What the adding command cannot add (a pipe, a link leading nowhere, a folder) is shown but
// never offered.
TEST_F(FindNewFilesTest, EntriesThatCannotBeAddedAreShownButNotOffered) {
    MakeFifo(Dir / "data/pipe");
    MakeSymlink("gone.txt", Dir / "data/dangling");
    MakeDir(Dir / "data/empty");
    Trigger("FindNewFilesAction"); // no question: the fixture fails on one never answered
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text, "Найдено новых файлов: 3\n\n./data/dangling : новый файл\n"
                               "./data/empty : новый файл\n./data/pipe : новый файл");
    EXPECT_EQ(Rows(), std::vector<std::string>{"./data/a.txt"});
    EXPECT_FALSE(Access(*Form).Document().Modified);
}

// A name CP1251 cannot hold is reported as Add reports it, and never added.
TEST_F(FindNewFilesTest, UnrepresentableNameIsReportedAndNotAdded) {
    MakeFile(Dir / "data/日本.txt", "");
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text,
              "Файл " + Dir / "data/??.txt" +
                  " не добавлен: его имя содержит символы вне кодовой страницы 1251.");
    EXPECT_EQ(Rows(), std::vector<std::string>{"./data/a.txt"});
}

TEST_F(FindNewFilesTest, AnsweringNoOrBreakingLeavesTheListAsItWas) {
    MakeFile(Dir / "data/b.txt", "beta");
    Answers = {false};
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Rows(), std::vector<std::string>{"./data/a.txt"});
    EXPECT_FALSE(Access(*Form).Document().Modified);

    Dialogs.clear();
    OnEvents = [this] { Access(*Form).SetBreakRequested(true); };
    Trigger("FindNewFilesAction");
    OnEvents = nullptr;
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text, "Операция была прервана пользователем. ");
    EXPECT_EQ(Rows(), std::vector<std::string>{"./data/a.txt"});
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

// With /n, the operator's Check all lists each new file as an error after the entries' own.
TEST_F(FindNewFilesTest, CheckAllWithNewFilesReportedCountsEachAsAnError) {
    MakeFile(Dir / "data/b.txt", "beta");
    MakeFile(Dir / "data/a.txt", "changed");
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_TRUE(Dialogs[0].Text.ends_with("\n\n./data/a.txt : файл искажен")) << Dialogs[0].Text;

    Access(*Form).Options().ReportNewFiles = true;
    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_NE(Dialogs[0].Text.find("проверки целостности : 2\n"), std::string::npos)
        << Dialogs[0].Text;
    EXPECT_TRUE(Dialogs[0].Text.ends_with("\n\n./data/a.txt : файл искажен\n"
                                          "./data/b.txt : новый файл"))
        << Dialogs[0].Text;
    EXPECT_EQ(List().ErrorCount, 2);

    // A name CP1251 cannot hold is new all the same, named as far as CP1251 shows it.
    MakeFile(Dir / "data/日本.txt", "");
    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_TRUE(Dialogs[0].Text.ends_with("./data/b.txt : новый файл\n" + Dir / "data/??.txt" +
                                          " : новый файл"))
        << Dialogs[0].Text;
    EXPECT_EQ(List().ErrorCount, 3);
}

// A watched folder the search cannot read (here a link leading to itself) follows the new
// files in the command's list, or stands alone there, and fails Check all as one more error.
TEST_F(FindNewFilesTest, FolderThatCannotBeSearchedIsListedAndFailsCheckAll) {
    MakeSymlink("loop", Dir / "loop");
    Access(*Form).ListModel().AppendItem(Item("./loop/x.txt"));
    const std::string folderLine =
        Dir / "loop" + " : папка не проверена (" + std::strerror(ELOOP) + ")";
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text, folderLine);

    MakeFile(Dir / "data/b.txt", "beta");
    Dialogs.clear();
    Answers = {false};
    Trigger("FindNewFilesAction");
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[0].Text,
              "Найдено новых файлов: 1\n\n./data/b.txt : новый файл\n" + folderLine);

    Access(*Form).Options().ReportNewFiles = true;
    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_TRUE(Dialogs[0].Text.ends_with("\n./data/b.txt : новый файл\n" + folderLine))
        << Dialogs[0].Text;
    EXPECT_EQ(List().ErrorCount, 3); // x.txt never calculated, the new file, the folder
}

} // namespace
