// The check of a whole list: the entries through the run engine, the new files, the list's own
// hash and its verdict, decided once for every caller.
#include "core/check.h"

#include <exception>

namespace {

// Which way an entry that the check applied came out, from its state after the check and what
// the lookup of its file gave.
TEntryOutcome OutcomeOf(const TVerItem& item, const TFileResult& file, bool failed) {
    if (!failed) {
        return TEntryOutcome::Intact;
    }
    if (!item.Calculated || item.FileName.empty()) {
        return TEntryOutcome::NotCalculated;
    }
    switch (file.Outcome) {
    case TFileResult::TOutcome::NotFound:
        return TEntryOutcome::Missing;
    case TFileResult::TOutcome::Hashed:
        return TEntryOutcome::Altered;
    default:
        return TEntryOutcome::Unreadable;
    }
}

// The caller's observer, with every entry's outcome and the list's own hash kept in the report.
class TReportingRun final : public TRunObserver {
  public:
    TReportingRun(const TVerItemList& list, TCheckObserver& observer, TCheckReport& report)
        : List(list), Observer(observer), Report(report) {}

    void Turn() override { Observer.Turn(); }
    bool StopRequested() override { return Observer.StopRequested(); }
    void EntryStarting(int ordinal, int index) override { Observer.EntryStarting(ordinal, index); }
    void EntryProgress(uint64_t bytesDone, int64_t sizeOf) override {
        Observer.EntryProgress(bytesDone, sizeOf);
    }
    void EntryFile(int index, const TFileResult& file) override {
        File = file;
        Observer.EntryFile(index, file);
    }
    void EntryDone(int ordinal, int index, bool failed) override {
        const TEntryOutcome outcome = OutcomeOf(List.Items(index), File, failed);
        Report.Outcomes[static_cast<size_t>(index)] = outcome;
        if (failed) {
            TEntryFailure& failure = Report.Failures.emplace_back();
            failure.Index = index;
            failure.Outcome = outcome;
            if (outcome == TEntryOutcome::Unreadable) {
                failure.Error = File.Error;
            } else if (outcome == TEntryOutcome::Altered) {
                failure.Computed = File.Hash;
            }
        }
        Observer.EntryDone(ordinal, index, failed);
    }
    void EntriesEnded() override { Observer.EntriesEnded(); }
    void ListHashDone(bool computed, const THashValue& hash) override {
        ListHashComputed = computed;
        if (computed) {
            Report.ComputedListHash = hash;
        }
        Observer.ListHashDone(computed, hash);
    }

    bool ListHashComputed = false;

  private:
    const TVerItemList& List;
    TCheckObserver& Observer;
    TCheckReport& Report;
    TFileResult File;
};

// The caller's observer for the search for new files.
class TReportingSearch final : public TNewFilesObserver {
  public:
    explicit TReportingSearch(TCheckObserver& observer) : Observer(observer) {}

    void Turn() override { Observer.Turn(); }
    bool StopRequested() override { return Observer.StopRequested(); }
    void FolderStarting(int ordinal, int folders, const std::string& path) override {
        Observer.FolderStarting(ordinal, folders, path);
    }

  private:
    TCheckObserver& Observer;
};

void Decide(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer,
            TCheckReport& report) {
    TReportingRun run(list, observer, report);
    // The list itself also after a break: it is judged on the entries as they are.
    const TRunResult entries = RunEntries(list, {.Kind = TRunKind::Check, .ListHash = true}, run);
    report.ListHashError = entries.ListHashError;
    report.Stopped = entries.Stopped;
    bool passed = entries.Errors == 0;

    if (options.ReportNewFiles && !observer.StopRequested()) {
        TReportingSearch search(observer);
        TNewFilesResult found =
            FindNewFiles(list, options.NotNewFiles, search, TEntryStates::JustChecked);
        // A search cut short by a break proves nothing; the check ends as interrupted.
        if (found.Stopped) {
            report.Stopped = true;
        } else {
            report.NewFiles = std::move(found);
            report.NewFilesSearched = true;
            const int errors = NewFileErrors(report);
            list.ErrorCount += errors;
            if (errors > 0) {
                passed = false;
            }
        }
    } else if (options.ReportNewFiles) {
        report.Stopped = true;
    }

    // The list's stored hash is compared only while nothing failed: it says nothing new once
    // a file is known to be bad.
    if (!run.ListHashComputed) {
        report.ListHash = TListHashVerdict::NotComputed;
        ++list.ErrorCount;
    } else if (!passed) {
        report.ListHash = TListHashVerdict::NotCompared;
    } else if (SameHash(report.ComputedListHash, list.ListHash)) {
        report.ListHash = TListHashVerdict::Intact;
    } else {
        report.ListHash = TListHashVerdict::Altered;
        ++list.ErrorCount;
    }
    report.ListHashJudged = true;
}

} // namespace

bool TCheckReport::Passed() const {
    return !Exception && Failures.empty() && NewFileErrors(*this) == 0 &&
           ListHash == TListHashVerdict::Intact && ListHashJudged;
}

int NewFileErrors(const TCheckReport& report) {
    const TNewFilesResult& found = report.NewFiles;
    return static_cast<int>(found.Files.size() + found.Unrepresentable.size() +
                            found.Unchecked.size());
}

void RunCheck(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer,
              TCheckReport& report) {
    report = TCheckReport{};
    report.Started = std::chrono::system_clock::now();
    report.Outcomes.assign(static_cast<size_t>(list.Count()), TEntryOutcome::NotReached);
    list.CheckedCount = 0;
    list.ErrorCount = 0;
    const auto settle = [&] {
        report.Checked = list.CheckedCount;
        report.Errors = list.ErrorCount;
        report.Ended = std::chrono::system_clock::now();
    };
    try {
        Decide(list, options, observer, report);
    } catch (...) {
        report.Exception = true;
        settle();
        throw;
    }
    settle();
}

TCheckReport RunCheck(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer) {
    TCheckReport report;
    RunCheck(list, options, observer, report);
    return report;
}

TExitCode CheckExitCode(const TCheckReport& report) {
    return report.Passed() ? TExitCode::Ok : TExitCode::CheckFailed;
}
