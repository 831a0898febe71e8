// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/unattended.h"

#include "core/addname.h"
#include "core/checktext.h"
#include "core/import.h"
#include "core/message.h"
#include "core/monitoring.h"
#include "core/signature.h"
#include "util/ansitext.h"
#include "util/console.h"
#include "util/log.h"
#include "util/scratchfile.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>

TConsoleOutput::TConsoleOutput(bool logEnabled, std::string logFileName)
    : LogEnabled(logEnabled), LogFileName(std::move(logFileName)) {}

void TConsoleOutput::ShowErr(const std::string& text) {
    ConsoleShowErr(text, {LogEnabled, LogFileName});
}

void TConsoleOutput::ShowMsgLines(const TLineSource& lines) {
    ConsoleShowMsgLines(lines, {LogEnabled, LogFileName});
}

void TConsoleOutput::ShowErrLines(const TLineSource& lines) {
    ConsoleShowErrLines(lines, {LogEnabled, LogFileName});
}

void TRunOutput::ShowFailure(const std::string& message) {
    WriteToStandardError(FormatLogEntry(std::string(kProgramTitle), message));
}

TStartKind StartKindOf(const TRunOptions& options) {
    if (!options.ImportFileOption.empty()) {
        // With /v the window stays hidden, so the run ends after the import as with /c.
        return options.CloseAfterRun || options.HiddenCheck ? TStartKind::UnattendedImport
                                                            : TStartKind::Window;
    }
    if (!options.CheckFileOption.empty() && options.HiddenCheck)
        return TStartKind::UnattendedCheck;
    return TStartKind::Window;
}

namespace {

// Nobody watches an unattended run and nobody can break it.
class TQuietCheck final : public TCheckObserver {};
class TQuietRun final : public TRunObserver {};

// Writes the /j and /m files the switches name; `json` and `metrics` form their texts. A file
// that cannot be written is shown as a list that cannot be saved is. False when one failed.
bool WriteMonitoringFiles(const TRunOptions& options, const std::function<std::string()>& json,
                          const std::function<std::string()>& metrics, TRunOutput& output) {
    bool written = true;
    for (const auto& [file, text] :
         {std::pair{&options.JsonReportFile, &json}, std::pair{&options.MetricsFile, &metrics}}) {
        if (file->empty())
            continue;
        if (const std::optional<std::string> error = ReplaceFileWith(*file, (*text)())) {
            written = false;
            output.ShowErr(*error);
        }
    }
    return written;
}

// Shows what a step of the run shows; a failure while showing it (the log cannot be written)
// is shown as a failure no step caught, and the run fails with `failedCode`.
void ShowOrFail(const std::function<void()>& show, TRunOutput& output, TExitCode& code,
                TExitCode failedCode) {
    try {
        show();
    } catch (const std::exception& failure) {
        code = failedCode;
        output.ShowFailure(failure.what());
    }
}

// Whether the summary of a finished check is shown, and where: a failed /v /e check goes to the
// window where there is a display; /e /c without a delay ends at once; /c alone ends a failed
// check without a word.
enum class TSummary { None, Shown, InWindow };
TSummary SummaryOf(const TRunOptions& options, bool passed, bool headless) {
    if (options.ShowOnErrors) {
        if (passed || (options.CloseAfterRun && options.TimeoutSeconds == 0))
            return TSummary::None;
        return headless ? TSummary::Shown : TSummary::InWindow;
    }
    return passed || !options.CloseAfterRun ? TSummary::Shown : TSummary::None;
}

void ShowSummary(const TVerItemList& list, const std::string& fileName, const TCheckReport& report,
                 TRunOutput& output) {
    const TLineSource lines = CheckSummaryLines(list, fileName, report);
    if (report.Passed())
        output.ShowMsgLines(lines);
    else
        output.ShowErrLines(lines);
}

// Why an entry of an import has no hash, as its summary line says.
std::string ImportReason(const TVerItem& item, TImportOutcome outcome) {
    if (outcome == TImportOutcome::NoName)
        return std::string(Cp1251Text<"имя файла не задано">);
    return item.CalcMessage.empty() ? std::string(kMsgNotCalculated) : item.CalcMessage.str();
}

TImportFigures ImportFiguresOf(const TImportReport& report, const TVerItemList& list,
                               TExitCode code, const std::string& failure) {
    TImportFigures figures;
    figures.ImportFile = report.ListFileName;
    figures.ListFile = report.VrfFileName;
    figures.Description = list.Description;
    figures.Entries = report.Entries;
    figures.Calculated = report.Calculated;
    for (const TImportFailure& each : report.Failures) {
        const TVerItem& item = list.Items(each.Index);
        figures.Failures.push_back({.Line = each.Index + 2,
                                    .Name = item.FileName,
                                    .Path = item.ResolvePath(list.BaseDir),
                                    .Outcome = each.Outcome,
                                    .Reason = ImportReason(item, each.Outcome)});
    }
    figures.Saved = report.Saved;
    figures.Failure = failure;
    figures.Started = report.Started;
    figures.Ended = report.Ended;
    figures.ExitCode = code;
    return figures;
}

// Signs the list just saved with the private key; nobody can be asked for a passphrase here.
std::optional<std::string> SignSavedList(const std::string& keyFile, const std::string& listFile,
                                         const THashValue& listHash) {
    const TKeyLoad key = LoadPrivateKey(keyFile, {});
    if (!key.Key)
        return key.Error;
    return SignList(listFile, key.Key, listHash);
}

} // namespace

TUnattendedCheck RunUnattendedCheck(const TRunOptions& options, bool headless, TRunOutput& output) {
    TUnattendedCheck run;
    run.List = std::make_unique<TVerItemList>(options.ProgramDir);
    TVerItemList& list = *run.List;
    TCheckReport& report = run.Report;
    const std::string& fileName = options.CheckFileOption;
    list.BaseDir = options.BaseDirOption;
    const auto writeMonitoring = [&](const std::string& failure) {
        const bool written = WriteMonitoringFiles(
            options, [&] { return CheckReportJson(list, fileName, report, run.ExitCode, failure); },
            [&] { return CheckMetrics(fileName, report, run.ExitCode); }, output);
        if (!written && run.ExitCode == TExitCode::Ok)
            run.ExitCode = TExitCode::CheckFailed;
    };

    try {
        // Failures inside the file are shown; the check goes on with what was read and then
        // fails on it.
        if (const TStatus status = list.Read(fileName); !status.Ok())
            output.ShowErr(status.Text());
    } catch (const std::exception& failure) {
        // The file exists but cannot be read at all: there is nothing to check.
        run.List = std::make_unique<TVerItemList>(options.ProgramDir);
        run.ExitCode = TExitCode::CheckFailed;
        ShowOrFail([&] { output.ShowErr(failure.what()); }, output, run.ExitCode,
                   TExitCode::CheckFailed);
        writeMonitoring(failure.what());
        return run;
    }

    TCheckOptions checkOptions;
    checkOptions.ReportNewFiles = options.ReportNewFiles;
    if (checkOptions.ReportNewFiles)
        checkOptions.NotNewFiles =
            NeverNewFiles(VrfFullName(options.CheckFileOption, options.ProgramDir), options);
    checkOptions.PublicKeyFile = options.PublicKeyFile;
    checkOptions.ListFile = fileName;
    TQuietCheck observer;
    std::string failure;
    try {
        RunCheck(list, checkOptions, observer, report);
    } catch (const std::exception& cut) {
        failure = cut.what(); // a check cut short has not shown the files to be intact
    }
    const bool passed = failure.empty() && report.Passed();
    run.ExitCode = passed ? CheckExitCode(report) : TExitCode::CheckFailed;
    // The files a monitor reads come first: a summary may wait for an operator.
    writeMonitoring(failure);

    ShowOrFail(
        [&] {
            if (!report.SignatureError.empty())
                output.ShowErr(report.SignatureError);
            if (!report.ListHashError.empty())
                output.ShowErr(report.ListHashError);
            switch (SummaryOf(options, passed, headless)) {
            case TSummary::None:
                break;
            case TSummary::Shown:
                ShowSummary(list, fileName, report, output);
                break;
            case TSummary::InWindow:
                if (failure.empty())
                    run.ShowWindow = true;
                break;
            }
        },
        output, run.ExitCode, TExitCode::CheckFailed);
    if (!failure.empty())
        output.ShowFailure(failure);
    return run;
}

TExitCode RunUnattendedImport(const TRunOptions& options, TRunOutput& output) {
    TVerItemList list(options.ProgramDir);
    TImportReport report;
    TExitCode code = TExitCode::Ok;
    // The monitoring files, then a failure no step caught: the run ends with it.
    const auto end = [&](const std::string& failure) {
        output.EndOfRun();
        code = ImportExitCode(report);
        const auto figures = [&] { return ImportFiguresOf(report, list, code, failure); };
        const bool written = WriteMonitoringFiles(
            options, [&] { return ImportReportJson(figures()); },
            [&] { return ImportMetrics(figures()); }, output);
        if (!written && code == TExitCode::Ok)
            code = TExitCode::SaveFailed;
        if (!failure.empty())
            output.ShowFailure(failure);
        return code;
    };

    try {
        ReadImportList(options.ImportFileOption, options.BaseDirOption, list, report);
    } catch (const std::exception& failure) {
        return end(failure.what());
    }
    try {
        TQuietRun observer;
        CalculateImport(list, observer, report);
    } catch (const std::exception& failure) {
        return end(failure.what());
    }
    if (!report.ListHashError.empty())
        ShowOrFail([&] { output.ShowErr(report.ListHashError); }, output, code, code);
    if (!report.EveryHashCalculated()) {
        end({});
        // Formed as it is written, as a check's summary.
        ShowOrFail(
            [&] {
                output.ShowErrLines(
                    [&](const TLineSink& line) { ImportFailureSummary(report, list, line); });
            },
            output, code, code);
        return code;
    }
    try {
        const TStatus status = list.Write(report.VrfFileName);
        if (!status.Ok())
            output.ShowErr(status.Text());
        // A list that was to be signed and is not is not saved as asked.
        std::optional<std::string> signError;
        if (status.Ok() && !options.SigningKeyFile.empty())
            signError = SignSavedList(options.SigningKeyFile, report.VrfFileName, list.ListHash);
        if (signError)
            ShowOrFail([&] { output.ShowErr(*signError); }, output, code, code);
        RecordImportSave(status.Ok() && !signError, signError.value_or(std::string()), report);
    } catch (const std::exception& failure) {
        RecordImportSave(false, failure.what(), report);
        return end(failure.what());
    }
    return end({});
}
