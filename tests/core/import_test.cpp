// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The import as a report: a text list read into a verification list over one temporary tree,
// calculated through the run engine, and what the report, the exit code and the failure
// summary say of it.
#include "tests/util/temp_dir.h"

#include "core/import.h"
#include "tests/util/ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets the run go, or stops it before the first entry.
class TObserver final : public TRunObserver {
  public:
    explicit TObserver(bool stop) : Stop(stop) {}
    // Reports the fixed flag on every query, so a true flag makes the run stop before its first
    // entry, leaving each entry not calculated.
    bool StopRequested() override { return Stop; }

  private:
    bool Stop;
};

// One row of the table: the import list's names, whether the run is stopped, whether the save
// fails, and the expected exit code, failure outcomes and summary lines.
struct TCase {
    const char* Name;
    std::vector<std::string> Names; // entries of the import list, under the tree
    bool Stop;
    bool SaveFails;
    TExitCode Code;
    std::vector<TImportOutcome> Outcomes; // of the entries without a hash
    std::vector<std::string> Summary;     // its lines after the empty one, UTF-8; "<dir>" the tree
};

// Replaces every occurrence, resuming the search after the inserted text so that a replacement
// that contains `from` is not replaced again; e.g. "<dir>/a.txt" with "<dir>" to "/tmp/x" gives
// "/tmp/x/a.txt".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(ImportReport, OutcomesExitCodesAndSummaries) {
    const std::vector<TCase> cases{
        {"all calculated and saved",
         {"<dir>/a.txt", "<dir>/b.txt"},
         false,
         false,
         TExitCode::Ok,
         {},
         {}},
        {"save failed", {"<dir>/a.txt"}, false, true, TExitCode::SaveFailed, {}, {}},
        {"missing, unreadable and blank",
         {"<dir>/a.txt", "<dir>/gone.txt", "<dir>/fifo", "", "<dir>/b.txt"},
         false,
         false,
         TExitCode::ImportIncomplete,
         {TImportOutcome::Missing, TImportOutcome::Unreadable, TImportOutcome::NoName},
         {"<dir>/gone.txt : файл не найден", "<dir>/fifo : ошибка расчета Хэш-функции",
          "Строка 5 списка импорта : имя файла не задано"}},
        {"stopped",
         {"<dir>/a.txt"},
         true,
         false,
         TExitCode::ImportIncomplete,
         {TImportOutcome::NotCalculated},
         {"<dir>/a.txt : значение Хэш-функции не рассчитано"}},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        TempDir dir;
        MakeFile(dir / "a.txt", "alpha");
        MakeFile(dir / "b.txt", "beta");
        MakeFifo(dir / "fifo");
        // The first line of the list file is its description, in ANSI; every line ends in CRLF.
        std::string text = Ansi("описание") + "\r\n";
        for (const std::string& name : each.Names)
            text += Replaced(name, "<dir>", dir.path()) + "\r\n";
        MakeFile(dir / "names.txt", text);

        // The list starts with "/" as its base, but ReadImportList is expected to replace it with
        // the base passed in.
        TVerItemList list("/");
        TImportReport report;
        ReadImportList(dir / "names.txt", "/base", list, report);
        EXPECT_EQ(report.VrfFileName, dir / "names.txt.vrf");
        EXPECT_EQ(list.Description, Ansi("описание"));
        EXPECT_EQ(list.BaseDir, "/base");
        // Every name, the blank one included, becomes an entry.
        ASSERT_EQ(list.Count(), static_cast<int>(each.Names.size()));
        TObserver observer(each.Stop);
        CalculateImport(list, observer, report);
        EXPECT_EQ(report.Stopped, each.Stop);
        // The save is recorded only when every hash was calculated, so a failing row never gets a
        // save error and expects an empty SaveError.
        if (report.EveryHashCalculated())
            RecordImportSave(!each.SaveFails, each.SaveFails ? "disk full" : "", report);
        EXPECT_EQ(ImportExitCode(report), each.Code);
        EXPECT_EQ(report.SaveError, each.SaveFails ? "disk full" : "");

        std::vector<TImportOutcome> outcomes;
        for (const TImportFailure& failure : report.Failures)
            outcomes.push_back(failure.Outcome);
        EXPECT_EQ(outcomes, each.Outcomes);
        // Each entry counts either as calculated or as one failure, never both, so the two sum to
        // the entry count.
        EXPECT_EQ(report.Calculated + static_cast<int>(report.Failures.size()), list.Count());

        std::vector<std::string> summary;
        // Each summary line arrives in pieces; they are joined, turned into UTF-8, and the
        // temporary path is put back as "<dir>" so rows compare on fixed text.
        ImportFailureSummary(report, list, [&](TLine line) {
            std::string joined;
            for (const std::string_view piece : line)
                joined += piece;
            summary.push_back(Replaced(Utf8(joined), dir.path(), "<dir>"));
        });
        // The same two header lines and an empty line are expected in every row; the count is the
        // number of expected outcomes, 0 for the first two rows and 3 for the third.
        std::vector<std::string> expected{"Файл верификации не сохранен: <dir>/names.txt.vrf",
                                          "Значение Хэш-функции не рассчитано для файлов: " +
                                              std::to_string(each.Outcomes.size()),
                                          ""};
        expected.insert(expected.end(), each.Summary.begin(), each.Summary.end());
        EXPECT_EQ(summary, expected);
    }
}

TEST(ImportReport, AnImportListThatCannotBeReadIsRecordedAndPassedOn) {
    TempDir dir;
    // A directory in place of the list file makes the read throw, yet the report must still hold
    // the failure, with the path in its error text.
    MakeDir(dir / "names.txt");
    TVerItemList list("/");
    TImportReport report;
    EXPECT_ANY_THROW(ReadImportList(dir / "names.txt", "", list, report));
    EXPECT_FALSE(report.Read);
    EXPECT_NE(report.ReadError.find(dir / "names.txt"), std::string::npos) << report.ReadError;
    EXPECT_EQ(list.Count(), 0);
    // An unread list counts as an incomplete import, not as success, even though the list is
    // empty.
    EXPECT_EQ(ImportExitCode(report), TExitCode::ImportIncomplete);
}

} // namespace
