// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The check of a whole list: the entries through the run engine, the new files, the list's own
// hash and its verdict, decided once for every caller.
#include "core/check.h"

#include <exception>
#include <optional>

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

// The list file's signature, before anything else is read: a list that is not the signed one
// is known at once.
void VerifySignature(const TCheckOptions& options, TCheckReport& report,
                     std::optional<THashValue>& signedListHash) {
    report.SignedListFile = options.ListFile;
    // A list that has no file yet has no signature either.
    if (options.ListFile.empty()) {
        report.Signature = TSignatureVerdict::Missing;
        return;
    }
    const TKeyLoad key = LoadPublicKey(options.PublicKeyFile);
    if (!key.Key) {
        report.Signature = TSignatureVerdict::Invalid;
        report.SignatureError = key.Error;
        return;
    }
    TSignatureCheck check = VerifyList(options.ListFile, key.Key);
    report.Signature = check.Verdict;
    report.SignatureError = std::move(check.Error);
    signedListHash = check.SignedListHash;
}

void Decide(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer,
            TCheckReport& report) {
    std::optional<THashValue> signedListHash;
    if (!options.PublicKeyFile.empty()) {
        VerifySignature(options, report, signedListHash);
    }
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

    // The signed bytes must be the list that was checked: a list of the current format read
    // from them gives their own hash line's value, so a file swapped after it was verified (or
    // before) shows here. A list of the old format has no such line, so nothing ties it to the
    // signed bytes and their signature cannot vouch for it.
    const bool signedBytesAreTheList =
        list.NewFormat && (!run.ListHashComputed ||
                           (signedListHash && SameHash(*signedListHash, report.ComputedListHash)));
    if (report.Signature == TSignatureVerdict::Valid && !signedBytesAreTheList) {
        report.Signature = TSignatureVerdict::Invalid;
    }
    if (report.Signature == TSignatureVerdict::Invalid ||
        report.Signature == TSignatureVerdict::Missing) {
        ++list.ErrorCount;
    }
}

} // namespace

bool TCheckReport::Passed() const {
    return !Exception && Failures.empty() && NewFileErrors(*this) == 0 &&
           ListHash == TListHashVerdict::Intact && ListHashJudged &&
           (Signature == TSignatureVerdict::NotRequired || Signature == TSignatureVerdict::Valid);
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
