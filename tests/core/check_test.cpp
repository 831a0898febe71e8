// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The check of a whole list: every entry's outcome and every verdict on the list's own hash,
// decided over one temporary tree, the counts the window shows, and the same report whatever
// the number of workers and the order in which they finish.
#include "core/check.h"
#include "core/checktext.h"

#include "../util/sys_path.h"
#include "../util/temp_dir.h"
#include "util/ansitext.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Stops the run once `stopAfter` entries were done; runs OnEntriesEnded when they are over.
class TStoppingObserver final : public TCheckObserver {
  public:
    explicit TStoppingObserver(int stopAfter = -1) : StopAfter(stopAfter) {}
    bool StopRequested() override { return StopAfter >= 0 && Done >= StopAfter; }
    void EntryDone(int, int, bool) override { ++Done; }
    void EntriesEnded() override {
        if (OnEntriesEnded)
            OnEntriesEnded();
    }

    std::function<void()> OnEntriesEnded;

  private:
    const int StopAfter;
    int Done = 0;
};

THashValue HashOf(const std::string& path) {
    THashValue hash{};
    EXPECT_TRUE(CalcFileHash(SysCp1251(path), hash)) << path;
    return hash;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

struct TEntryCase {
    const char* name; // the file under the tree, and the case's name
    TEntryOutcome outcome;
};

// One tree for every case: each entry is calculated while its file is as the list expects,
// then the file is changed as the case needs.
class CheckTest : public ::testing::Test {
  protected:
    void TearDown() override {
        ::chmod((Dir / "unreadable").c_str(), 0644);
        SetRunWorkers(-1);
        SetRunHasher({});
    }

    // Appends an entry for `name` calculated from the file's contents now.
    void AddCalculated(TVerItemList& list, const std::string& name) {
        MakeFile(Dir / name, "contents of " + name);
        auto item = std::make_unique<TVerItem>();
        item->FileName = Dir / name;
        item->Hash = HashOf(Dir / name);
        item->Calculated = true;
        list.AddItem(std::move(item));
    }

    // The list of `cases` in order, files changed after the calculation; its list hash
    // stored as a save would store it.
    std::unique_ptr<TVerItemList> ListOf(const std::vector<TEntryCase>& cases) {
        auto list = std::make_unique<TVerItemList>(Dir.path() + "/");
        for (const TEntryCase& c : cases) {
            AddCalculated(*list, c.name);
            const std::string path = Dir / c.name;
            switch (c.outcome) {
            case TEntryOutcome::Altered:
                MakeFile(path, "changed");
                break;
            case TEntryOutcome::Missing:
                ::unlink(path.c_str());
                break;
            case TEntryOutcome::NotCalculated:
                list->Items(list->Count() - 1).Calculated = false;
                break;
            case TEntryOutcome::Unreadable:
                // The superuser reads a file of any mode: the failure is given to the run.
                if (IsRoot()) {
                    SetRunHasher([path](const std::string& file, THashProgress& progress) {
                        return file == path ? TFileResult{.Outcome = TFileResult::TOutcome::Failed,
                                                          .Error = EACCES}
                                            : HashEntryFile(file, progress);
                    });
                } else {
                    ::chmod(path.c_str(), 0);
                }
                break;
            default:
                break;
            }
        }
        EXPECT_TRUE(list->GetHash(list->ListHash));
        return list;
    }

    TempDir Dir;
};

// Every outcome of an entry in one run; the entries after the break are not reached, and the
// list is still judged, on the entries as they are.
TEST_F(CheckTest, EveryEntryOutcomeInOneRun) {
    const std::vector<TEntryCase> cases = {
        {"intact", TEntryOutcome::Intact},         {"altered", TEntryOutcome::Altered},
        {"missing", TEntryOutcome::Missing},       {"not-calculated", TEntryOutcome::NotCalculated},
        {"unreadable", TEntryOutcome::Unreadable}, {"after-the-break", TEntryOutcome::NotReached},
    };
    auto list = ListOf(cases);
    TStoppingObserver stopAfterFive(5);
    const TCheckReport report = RunCheck(*list, {}, stopAfterFive);

    ASSERT_EQ(report.Outcomes.size(), cases.size());
    std::vector<int> failed;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(report.Outcomes[i], cases[i].outcome);
        if (cases[i].outcome != TEntryOutcome::Intact &&
            cases[i].outcome != TEntryOutcome::NotReached)
            failed.push_back(static_cast<int>(i));
    }
    ASSERT_EQ(report.Failures.size(), failed.size());
    for (size_t i = 0; i < failed.size(); ++i) {
        const TEntryFailure& failure = report.Failures[i];
        EXPECT_EQ(failure.Index, failed[i]);
        EXPECT_EQ(failure.Outcome, report.Outcomes[static_cast<size_t>(failed[i])]);
        EXPECT_EQ(failure.Error, failure.Outcome == TEntryOutcome::Unreadable ? EACCES : 0);
        EXPECT_EQ(failure.Computed, failure.Outcome == TEntryOutcome::Altered
                                        ? HashOf(Dir / "altered")
                                        : THashValue{});
    }
    EXPECT_TRUE(report.Stopped);
    EXPECT_EQ(report.Checked, 5);
    EXPECT_EQ(report.Errors, 4);
    EXPECT_EQ(list->CheckedCount, report.Checked);
    EXPECT_EQ(list->ErrorCount, report.Errors);
    EXPECT_EQ(report.ListHash, TListHashVerdict::NotCompared);
    EXPECT_FALSE(report.Passed());
    EXPECT_EQ(CheckExitCode(report), TExitCode::CheckFailed);
    EXPECT_LE(report.Started, report.Ended);
}

struct TVerdictCase {
    const char* name;
    std::vector<TEntryCase> entries;
    bool alterList;  // the stored list hash is not the list's
    bool unwritable; // a description the format cannot hold
    int newFiles;    // files added beside the entries after the calculation
    bool goneFolder; // a watched folder gone after its entry passed: unchecked
    TListHashVerdict verdict;
    int errors;
};
void PrintTo(const TVerdictCase& c, std::ostream* os) {
    *os << c.name;
}

class ListHashVerdict : public CheckTest, public ::testing::WithParamInterface<TVerdictCase> {};

// Each verdict on the list's own hash, and the errors the new-files search adds before it.
TEST_P(ListHashVerdict, IsDecidedAndCounted) {
    const TVerdictCase& c = GetParam();
    auto list = ListOf(c.entries);
    if (c.alterList)
        list->ListHash[0] ^= 1;
    if (c.unwritable)
        list->Description = "line\nbreak";
    for (int i = 0; i < c.newFiles; ++i)
        MakeFile(Dir / ("new-" + std::to_string(i)));
    TStoppingObserver observer;
    const std::string gone = Dir / "gone";
    if (c.goneFolder) {
        MakeDir(gone);
        auto item = std::make_unique<TVerItem>();
        item->FileName = gone + "/file";
        MakeFile(item->FileName);
        item->Hash = HashOf(item->FileName);
        item->Calculated = true;
        list->AddItem(std::move(item));
        EXPECT_TRUE(list->GetHash(list->ListHash));
        observer.OnEntriesEnded = [gone] {
            ::unlink((gone + "/file").c_str());
            ::rmdir(gone.c_str());
        };
    }
    TCheckOptions options;
    options.ReportNewFiles = c.newFiles > 0 || c.goneFolder;
    const TCheckReport report = RunCheck(*list, options, observer);

    EXPECT_EQ(report.ListHash, c.verdict);
    EXPECT_TRUE(report.ListHashJudged);
    EXPECT_EQ(report.Errors, c.errors);
    EXPECT_EQ(list->ErrorCount, c.errors);
    EXPECT_EQ(report.NewFilesSearched, options.ReportNewFiles);
    EXPECT_EQ(static_cast<int>(report.NewFiles.Files.size()), c.newFiles);
    EXPECT_EQ(report.NewFiles.Unchecked.size(), c.goneFolder ? 1u : 0u);
    EXPECT_EQ(report.ListHashError.empty(), !c.unwritable);
    EXPECT_EQ(report.Passed(), c.verdict == TListHashVerdict::Intact);
    EXPECT_EQ(CheckExitCode(report), report.Passed() ? TExitCode::Ok : TExitCode::CheckFailed);
    EXPECT_FALSE(report.Stopped);
}

const std::vector<TEntryCase> kIntact = {{"a", TEntryOutcome::Intact},
                                         {"b", TEntryOutcome::Intact}};
const std::vector<TEntryCase> kOneAltered = {{"a", TEntryOutcome::Intact},
                                             {"b", TEntryOutcome::Altered}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ListHashVerdict,
    ::testing::Values(
        TVerdictCase{"Intact", kIntact, false, false, 0, false, TListHashVerdict::Intact, 0},
        TVerdictCase{"Altered", kIntact, true, false, 0, false, TListHashVerdict::Altered, 1},
        // Not computed is an error even when an entry failed already.
        TVerdictCase{"NotComputed", kOneAltered, false, true, 0, false,
                     TListHashVerdict::NotComputed, 2},
        TVerdictCase{"NotComparedAfterAFailedEntry", kOneAltered, true, false, 0, false,
                     TListHashVerdict::NotCompared, 1},
        TVerdictCase{"NotComparedAfterNewFiles", kIntact, true, false, 2, false,
                     TListHashVerdict::NotCompared, 2},
        TVerdictCase{"NotComparedAfterAnUncheckedFolder", kIntact, true, false, 0, true,
                     TListHashVerdict::NotCompared, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The error lines in their order (failed entries, new files, the list), the summary's head and
// the counters, formed from the report.
TEST_F(CheckTest, TextsFollowTheReport) {
    auto list = ListOf(kOneAltered);
    list->Description = "d";
    MakeFile(Dir / "new");
    TCheckOptions options;
    options.ReportNewFiles = true;
    TStoppingObserver observer;
    const TCheckReport report = RunCheck(*list, options, observer);
    const std::string name = "list.vrf";
    const std::string summary = JoinLines(CheckSummaryLines(*list, name, report), "\n");
    const std::string errors = JoinLines(CheckErrorLines(*list, report), "\n");
    EXPECT_EQ(errors,
              Dir / "b" + " : " + "файл искажен"_cp + "\n" + Dir / "new" + " : " + "новый файл"_cp);
    EXPECT_EQ(summary.rfind("Проверено файлов: 2\nЧисло ошибок, обнаруженных в результате "
                            "проверки целостности : 2\nИмя файла верификации: list.vrf\n"
                            "Описание: d\n"_cp,
                            0),
              0u)
        << summary;
    EXPECT_TRUE(summary.ends_with("\n\n" + errors)) << summary;
    EXPECT_EQ(CheckResultText(report), "Проверено файлов (2) Ошибок (2)"_cp);
}

// Many more workers than CPUs, finishing the later files first: the report is the one of a
// run on the calling thread alone.
TEST_F(CheckTest, SameReportWhateverTheWorkersAndTheOrderTheyFinishIn) {
    const std::vector<TEntryCase> cases = {
        {"a", TEntryOutcome::Altered}, {"b", TEntryOutcome::Intact},  {"c", TEntryOutcome::Missing},
        {"d", TEntryOutcome::Intact},  {"e", TEntryOutcome::Altered}, {"f", TEntryOutcome::Intact},
    };
    auto list = ListOf(cases);
    // The earlier the entry, the longer its file takes.
    std::map<std::string, int> delay;
    for (size_t i = 0; i < cases.size(); ++i)
        delay[Dir / cases[i].name] = static_cast<int>(cases.size() - i);
    SetRunHasher([delay](const std::string& path, THashProgress& progress) {
        std::this_thread::sleep_for(delay.at(path) * 5ms);
        return HashEntryFile(path, progress);
    });
    std::vector<TCheckReport> reports;
    for (const int workers : {0, static_cast<int>(std::thread::hardware_concurrency()) * 4 + 3}) {
        SetRunWorkers(workers);
        TStoppingObserver observer;
        reports.push_back(RunCheck(*list, {}, observer));
    }
    for (const TCheckReport& report : reports) {
        ASSERT_EQ(report.Failures.size(), 3u);
        EXPECT_EQ(report.Outcomes, reports[0].Outcomes);
        for (size_t i = 0; i < report.Failures.size(); ++i) {
            EXPECT_EQ(report.Failures[i].Index, reports[0].Failures[i].Index);
            EXPECT_EQ(report.Failures[i].Outcome, reports[0].Failures[i].Outcome);
            EXPECT_EQ(report.Failures[i].Computed, reports[0].Failures[i].Computed);
        }
        EXPECT_EQ(report.Errors, 3);
        EXPECT_EQ(report.Checked, 6);
    }
    EXPECT_EQ(reports[0].Outcomes[0], TEntryOutcome::Altered);
    EXPECT_EQ(reports[0].Outcomes[2], TEntryOutcome::Missing);
}

} // namespace
