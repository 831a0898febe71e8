// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/import.h"

#include "core/message.h"
#include "core/textlines.h"
#include "util/ansitext.h"
#include "util/cp1251.h"

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// The order of the tests decides the outcome: a blank entry is NoName whatever its message, and an
// entry with no calculation message counts as never reached. After that, only the exact not-found
// text gives Missing, and any other message, a hash error for one, gives Unreadable.
TImportOutcome OutcomeOf(const TVerItem& item) {
    if (item.FileName.empty())
        return TImportOutcome::NoName;
    if (item.CalcMessage.empty())
        return TImportOutcome::NotCalculated;
    return item.CalcMessage == std::string(kMsgFileNotFound) ? TImportOutcome::Missing
                                                             : TImportOutcome::Unreadable;
}

// Line 1 of the import list is the description, so entry i stands on line i + 2.
void FailureLine(const TVerItem& item, const TImportFailure& failure, const TLineSink& line) {
    if (failure.Outcome == TImportOutcome::NoName) {
        line({Cp1251Text<"Строка ">, std::to_string(failure.Index + 2),
              Cp1251Text<" списка импорта : имя файла не задано">});
        return;
    }
    // Any other entry shows its name and its calculation message, or the not-calculated text where
    // the run left it none.
    const std::string_view reason =
        item.CalcMessage.empty() ? kMsgNotCalculated : std::string_view(item.CalcMessage.str());
    line({ShownName(item.FileName), " : ", reason});
}

} // namespace

bool TImportReport::EveryHashCalculated() const {
    // A break that came before the last entry leaves that entry without a hash.
    return Read && !Interrupted && Failures.empty();
}

// The extension is appended to the whole name: "list.txt" becomes "list.txt.vrf", in the same
// folder as the list.
std::string ImportVrfName(const std::string& listFileName) {
    return listFileName + ".vrf";
}

void ReadImportList(const std::string& listFileName, const std::string& baseDir, TVerItemList& list,
                    TImportReport& report) {
    report.Started = std::chrono::system_clock::now();
    report.ListFileName = listFileName;
    report.VrfFileName = ImportVrfName(listFileName);
    // The lines go into a local vector before `list` is touched, so a failed read leaves the list
    // as it was and the report with only its names and times.
    std::vector<std::string> lines;
    try {
        lines = ReadTextLines(listFileName);
    } catch (const std::exception& failure) {
        report.ReadError = failure.what();
        report.Ended = std::chrono::system_clock::now();
        throw;
    } catch (...) {
        report.Ended = std::chrono::system_clock::now();
        throw;
    }
    report.Read = true;
    // Lines includes the description line, so a file of 4 lines gives 3 entries; an empty file
    // gives no description and no entries.
    report.Lines = static_cast<int>(lines.size());
    list.BaseDir = baseDir;
    if (!lines.empty())
        list.Description = std::move(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = std::move(lines[i]);
        list.AddItem(std::move(item));
    }
    report.Entries = list.Count();
}

void CalculateImport(TVerItemList& list, TRunObserver& observer, TImportReport& report) {
    // ErrorCount is cleared before the run and CheckedCount after it, so neither keeps a figure
    // from an earlier run over this list.
    list.ErrorCount = 0;
    try {
        // The list's own hash also after a break: it then covers the entries as they are.
        const TRunResult result =
            RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, observer);
        list.CheckedCount = 0;
        report.ListHashError = result.ListHashError;
        RecordImportCalculation(list, result.Stopped, report);
    } catch (...) {
        report.Interrupted = true;
        RecordImportCalculation(list, false, report);
        throw;
    }
}

void RecordImportCalculation(const TVerItemList& list, bool stopped, TImportReport& report) {
    report.Stopped = stopped;
    // Failures and Calculated are rebuilt from the entries on each call, so a repeated call leaves
    // no stale counts.
    report.Failures.clear();
    report.Calculated = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TVerItem& item = list.Items(i);
        if (item.Calculated)
            ++report.Calculated;
        else
            report.Failures.push_back({.Index = i, .Outcome = OutcomeOf(item)});
    }
    report.Ended = std::chrono::system_clock::now();
}

void RecordImportSave(bool saved, const std::string& error, TImportReport& report) {
    report.SaveTried = true;
    report.Saved = saved;
    report.SaveError = saved ? std::string() : error;
    report.Ended = std::chrono::system_clock::now();
}

TExitCode ImportExitCode(const TImportReport& report) {
    // Incompleteness is tested first; with every hash calculated, only a successful save gives Ok,
    // and a list that was never saved also gives SaveFailed.
    if (!report.EveryHashCalculated())
        return TExitCode::ImportIncomplete;
    return report.Saved ? TExitCode::Ok : TExitCode::SaveFailed;
}

void ImportFailureSummary(const TImportReport& report, const TVerItemList& list,
                          const TLineSink& line) {
    line({Cp1251Text<"Файл верификации не сохранен: ">, ShownName(report.VrfFileName)});
    line({Cp1251Text<"Значение Хэш-функции не рассчитано для файлов: ">,
          std::to_string(report.Failures.size())});
    line({});
    // Each failure is found by its index, so `list` must be the list the report was recorded from.
    for (const TImportFailure& failure : report.Failures)
        FailureLine(list.Items(failure.Index), failure, line);
}
