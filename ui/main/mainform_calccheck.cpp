// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Calculating and checking the selected or all entries through the run engine, with progress,
// interruption, the result texts and the check summary; Check all also ends an unattended
// check run.
#include "core/addname.h"
#include "core/check.h"
#include "core/checktext.h"
#include "core/hashvalue.h"
#include "core/newfiles.h"
#include "core/runengine.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kCalcProgress = Cp1251Text<"Расчет %d из %d  %s">;
constexpr std::string_view kCheckProgress = Cp1251Text<"Проверка %d из %d  %s">;
constexpr std::string_view kCalcResult = Cp1251Text<"Рассчитано файлов (%d) Ошибок (%d)">;
constexpr std::string_view kNewFilesProgress = Cp1251Text<"Поиск новых файлов %d из %d  %s">;

// The search for new files as the window runs it: the status names the folder being read, the
// bar counts the folders, and the operator's break stops it.
class TWindowSearch final : public TNewFilesObserver {
  public:
    // `breakAsked` is the window's own flag: set while the search runs when the operator breaks.
    TWindowSearch(const bool& breakAsked, TLongRun& run) : BreakAsked(breakAsked), Run(run) {}

    void Turn() override { Run.Turn(); }
    bool StopRequested() override { return BreakAsked; }
    void FolderStarting(int ordinal, int folders, const std::string& path) override {
        ShowFolder(Run, ordinal, folders, path);
    }

    static void ShowFolder(TLongRun& run, int ordinal, int folders, const std::string& path) {
        if (ordinal == 0)
            run.ShowBar(folders);
        run.SetStatus(FormatText(kNewFilesProgress, ordinal + 1, folders, path));
        run.SetPosition(ordinal);
    }

  private:
    const bool& BreakAsked;
    TLongRun& Run;
};

// The selected rows in list order.
std::vector<int> SelectedRows(const QListView& view) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : view.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Each entry is this many steps of the progress bar, so that the bar moves while a large file
// is hashed; fewer when the list is so long that the bar's range would overflow.
int StepsPerEntry(int count) {
    constexpr int kSteps = 1000;
    return count > 0 ? std::clamp(std::numeric_limits<int>::max() / count, 1, kSteps) : kSteps;
}

} // namespace

// What the window does of a run of the engine and of a check of all files: the progress text
// names the entry being hashed, the bar moves by its bytes, processed rows leave the
// selection, the search for new files shows its folders, and the break of the operator stops
// the run.
class TMainForm::TWindowRun final : public TCheckObserver {
  public:
    struct TOptions {
        // The progress text; null for a run on the current row alone, which shows none.
        std::optional<std::string_view> ProgressFormat;
        bool Deselect = false;
    };

    // A run on the selected rows shows its progress and deselects them; one on the current
    // row alone does neither.
    static TOptions ForSelection(bool several, std::string_view progressFormat) {
        return {.ProgressFormat = several ? std::optional(progressFormat) : std::nullopt,
                .Deselect = several};
    }

    TWindowRun(TMainForm& form, TLongRun& run, int count, TOptions options)
        : Form(form), Run(run), Count(count), Steps(StepsPerEntry(count)), Options(options) {
        if (Options.ProgressFormat)
            Run.ShowBar(Count * Steps);
    }

    void Turn() override { Run.Turn(); }
    bool StopRequested() override { return Form.BreakAsked; }
    void EntryStarting(int ordinal, int index) override {
        Ordinal = ordinal;
        if (!Options.ProgressFormat)
            return;
        Run.SetStatus(*Options.ProgressFormat, ordinal + 1, Count, Form.VerList().Strings(index));
        Run.SetPosition(ordinal * Steps);
    }
    void EntryProgress(uint64_t bytesDone, int64_t sizeOf) override {
        if (!Options.ProgressFormat || sizeOf <= 0)
            return;
        const auto part =
            static_cast<int>(std::min<uint64_t>(bytesDone, static_cast<uint64_t>(sizeOf)) *
                             static_cast<uint64_t>(Steps) / static_cast<uint64_t>(sizeOf));
        Run.SetPosition(Ordinal * Steps + part);
    }
    void EntryDone(int ordinal, int index, bool) override {
        ++Processed;
        if (Options.ProgressFormat)
            Run.SetPosition((ordinal + 1) * Steps);
        if (Options.Deselect)
            Run.Deselect(index);
        Run.Redraw(index);
    }
    // The last step stays on show while the list's own hash is computed.
    void EntriesEnded() override { Run.Show(); }
    void FolderStarting(int ordinal, int folders, const std::string& path) override {
        TWindowSearch::ShowFolder(Run, ordinal, folders, path);
    }

    int Processed = 0; // entries whose result was applied, also when a failure ends the run

  private:
    TMainForm& Form;
    TLongRun& Run;
    const int Count;
    const int Steps;
    const TOptions Options;
    int Ordinal = 0;
};

namespace {

// Calculate and Check: the selected rows when two or more are selected, else the current row
// alone, with no progress shown and the selection left as it is.
struct TSelectionRun {
    TSelectionRun(std::vector<int> selected, int current) : Rows(std::move(selected)) {
        Several = Rows.size() >= 2;
        if (!Several)
            Rows = {current};
    }
    int Count() const { return static_cast<int>(Rows.size()); }

    std::vector<int> Rows;
    bool Several = false;
};

} // namespace

// The result text in the status line; after a break it says so, also in an error dialog.
void TMainForm::ShowResult(std::string_view format, int count, int errors, bool interrupted) {
    const std::string result = FormatText(format, count, errors);
    if (interrupted) {
        SetStatusText(std::string(kInterrupted) + result);
        ShowErr(std::string(kInterrupted));
    } else {
        SetStatusText(result);
    }
}

// Draws every row again after entries' states changed.
void TMainForm::RepaintRows() {
    Model->RefreshRows();
    ListLB->viewport()->update();
}

// The completion of Calculate, Calculate all and Check: the window is ready again, then the
// counters, the result text with `count` and the error counter, and the rows are shown.
void TMainForm::EndWithResult(TLongRun& run, std::string_view format, int count) {
    // The ready state sets BreakAsked again, so the interruption is read first.
    const bool interrupted = BreakAsked;
    run.End();
    UpdateCounters();
    ShowResult(format, count, VerList().ErrorCount, interrupted);
    RepaintRows();
}

// The end of the first check of all files under /c: the exit code, and the end of the program
// at once or after the /t delay. Returns true when the program was told to end: the command
// then stops.
bool TMainForm::FinishCheckUnderClose(bool passed) {
    if (!Options.CloseAfterRun)
        return false;
    Exit = passed ? CheckExitCode(Doc.CheckReport) : TExitCode::CheckFailed;
    EndAfterRun();
    Options.CloseAfterRun = false;
    return Options.TimeoutSeconds == 0;
}

// ---- Calculate ----------------------------------------------------------------------------------

void TMainForm::CalcActionExecute() {
    if (Model->rowCount() == 0 || CurrentRow() < 0)
        return;
    TLongRun run(*this, TWorkState::Running);
    VerList().ErrorCount = 0;
    UpdateCounters();
    const TSelectionRun selection(SelectedRows(*ListLB), CurrentRow());
    TWindowRun observer(*this, run, selection.Count(),
                        TWindowRun::ForSelection(selection.Several, kCalcProgress));
    TLongRun::Guarded(
        [&] {
            RunEntries(VerList(), {.Kind = TRunKind::Calc, .Rows = &selection.Rows}, observer);
            Doc.Modified = true;
        },
        [&](bool) { EndWithResult(run, kCalcResult, observer.Processed); });
}

void TMainForm::CalcAllActionExecute() {
    TLongRun run(*this, TWorkState::Running);
    TVerItemList& list = VerList();
    list.ErrorCount = 0;
    TWindowRun observer(*this, run, list.Count(), {.ProgressFormat = kCalcProgress});
    TLongRun::Guarded(
        [&] {
            // The list's own hash also after a break: it then covers the entries as they are.
            const TRunResult result =
                RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, observer);
            if (!result.ListHashError.empty())
                ShowErr(result.ListHashError);
            list.CheckedCount = 0;
            Doc.Modified = true;
        },
        [&](bool) { EndWithResult(run, kCalcResult, observer.Processed); });
}

// ---- Check --------------------------------------------------------------------------------------

void TMainForm::CheckActionExecute() {
    if (Model->rowCount() == 0 || CurrentRow() < 0)
        return;
    TVerItemList& list = VerList();
    list.CheckedCount = 0;
    list.ErrorCount = 0;
    TLongRun run(*this, TWorkState::Running);
    const TSelectionRun selection(SelectedRows(*ListLB), CurrentRow());
    TWindowRun observer(*this, run, selection.Count(),
                        TWindowRun::ForSelection(selection.Several, kCheckProgress));
    TLongRun::Guarded(
        [&] { RunEntries(list, {.Kind = TRunKind::Check, .Rows = &selection.Rows}, observer); },
        [&](bool) { EndWithResult(run, kCheckResultFormat, list.CheckedCount); });
}

void TMainForm::CheckAllActionExecute() {
    TLongRun run(*this, TWorkState::Running);
    TVerItemList& list = VerList();
    TCheckReport& report = Doc.CheckReport;
    TWindowRun observer(*this, run, list.Count(), {.ProgressFormat = kCheckProgress});
    TCheckOptions options;
    options.ReportNewFiles = Options.ReportNewFiles;
    if (options.ReportNewFiles)
        options.NotNewFiles = NotNewFiles();
    options.PublicKeyFile = Options.PublicKeyFile;
    options.ListFile = Doc.FileName;
    TLongRun::Guarded([&] { RunCheck(list, options, observer, report); },
                      [&](bool failed) {
                          if (!report.SignatureError.empty())
                              ShowErr(report.SignatureError);
                          // Why the list could not be hashed, as the run met it.
                          if (!report.ListHashError.empty())
                              ShowErr(report.ListHashError);
                          if (const std::string_view line = ListHashLine(report); !line.empty())
                              SetStatusText(std::string(line));
                          // A check cut short by a failure has not shown the files to be
                          // intact.
                          const bool passed = !failed && report.Passed();
                          const bool interrupted = BreakAsked;
                          run.End();
                          if (FinishCheckUnderClose(passed))
                              return;
                          UpdateCounters();
                          if (interrupted) {
                              SetStatusText(std::string(kInterrupted) + CheckResultText(report));
                              ShowErr(std::string(kInterrupted));
                          } else {
                              ShowCheckSummary();
                              SetStatusText(CheckResultText(report));
                          }
                          RepaintRows();
                      });
}

// ---- New files --------------------------------------------------------------------------------

std::vector<std::string> TMainForm::NotNewFiles() const {
    return NeverNewFiles(VrfFullName(Doc.FileName, Options.ProgramDir), Options);
}

TNewFilesResult TMainForm::SearchNewFiles(TLongRun& run, TEntryStates states) {
    TWindowSearch search(BreakAsked, run);
    return FindNewFiles(VerList(), NotNewFiles(), search, states);
}

void TMainForm::FindNewFilesActionExecute() {
    TNewFilesResult found;
    {
        TLongRun run(*this, TWorkState::Running);
        TLongRun::Guarded([&] { found = SearchNewFiles(run, TEntryStates::Stale); },
                          [&](bool) { run.End(); });
    }
    if (found.Stopped) {
        // The list stays as it was.
        SetStatusText(std::string(kInterrupted));
        ShowErr(std::string(kInterrupted));
        return;
    }
    SetStatusText("");
    // The folders that could not be searched follow the files found, or stand alone.
    std::vector<std::string> folderLines;
    for (const TUncheckedFolder& folder : found.Unchecked)
        folderLines.push_back(UncheckedFolderLine(folder));
    if (found.Files.empty()) {
        if (!folderLines.empty())
            ShowErrList(folderLines);
        else if (found.Unrepresentable.empty())
            ShowMsg("Новых файлов не найдено"_cp);
    } else {
        std::vector<std::string> lines{
            "Найдено новых файлов: "_cp + std::to_string(found.Files.size()), ""};
        for (const TNewFile& file : found.Files)
            lines.push_back(NewFileLine(file.ListName));
        lines.insert(lines.end(), folderLines.begin(), folderLines.end());
        ShowErrList(lines);
        // Only what the adding command adds is offered: regular files and links to them.
        std::vector<TNewFile> addable;
        std::copy_if(found.Files.begin(), found.Files.end(), std::back_inserter(addable),
                     [](const TNewFile& file) { return file.Addable; });
        if (!addable.empty() && AskQuery("Добавить новые файлы в список верификации?"_cp))
            AppendNewFiles(addable);
    }
    ReportUnrepresentableNames(found.Unrepresentable);
}

void TMainForm::AppendNewFiles(const std::vector<TNewFile>& files) {
    const int first = Model->rowCount();
    for (const TNewFile& file : files) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = file.ListName;
        Model->AppendItem(std::move(item));
    }
    Doc.Modified = true;
    UpdateCounters();
    // The new rows alone are selected, so that Calculate calculates just them.
    const QModelIndex top = Model->index(first);
    const QModelIndex bottom = Model->index(Model->rowCount() - 1);
    QItemSelectionModel& selection = *ListLB->selectionModel();
    selection.select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
    selection.setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    // As many of them in view as fit, the first one always.
    ListLB->scrollTo(bottom);
    ListLB->scrollTo(top);
    ListLB->setFocus();
}

void TMainForm::ShowCheckSummary() {
    const TLineSource lines = CheckSummaryLines(VerList(), Doc.FileName, Doc.CheckReport);
    if (Doc.CheckReport.Passed())
        ShowMsgLines(lines);
    else
        ShowErrLines(lines);
}
