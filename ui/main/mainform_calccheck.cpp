// Calculating and checking the selected or all entries through the run engine, with progress,
// interruption, the result texts and the check summary; Check all also ends an unattended
// check run.
#include "core/addname.h"
#include "core/hashvalue.h"
#include "core/newfiles.h"
#include "core/runengine.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/ansi.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/hooks.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kCalcProgress = Cp1251Text<"Расчет %d из %d  %s">;
constexpr std::string_view kCheckProgress = Cp1251Text<"Проверка %d из %d  %s">;
constexpr std::string_view kCalcResult = Cp1251Text<"Рассчитано файлов (%d) Ошибок (%d)">;
constexpr std::string_view kCheckResult = Cp1251Text<"Проверено файлов (%d) Ошибок (%d)">;
constexpr std::string_view kNewFilesProgress = Cp1251Text<"Поиск новых файлов %d из %d  %s">;

// A line of a check's errors or of the found files: the name on its one line, then what
// is wrong with it.
std::string NameLine(const std::string& name, std::string_view what) {
    return ShownName(name) + " : " + std::string(what);
}

std::string NewFileLine(const std::string& name) {
    return NameLine(name, "новый файл"_cp);
}

// A watched folder the search could not read completely: any file in it may be new.
std::string UncheckedFolderLine(const TUncheckedFolder& folder) {
    return NameLine(folder.Path, "папка не проверена ("_cp + folder.Reason + ")");
}

// The search for new files as the window runs it: the status names the folder being read, the
// bar counts the folders, and the operator's break stops it.
class TWindowSearch final : public TNewFilesObserver {
  public:
    TWindowSearch(const TMainForm& form, TLongRun& run) : Form(form), Run(run) {}

    void Turn() override { Run.Turn(); }
    bool StopRequested() override { return Form.BreakRequested(); }
    void FolderStarting(int ordinal, int folders, const std::string& path) override {
        if (ordinal == 0)
            Run.ShowBar(folders);
        Run.SetStatus(FormatText(kNewFilesProgress, ordinal + 1, folders, path));
        Run.SetPosition(ordinal);
    }

  private:
    const TMainForm& Form;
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

// What the window does of a run of the engine: the progress text names the entry being
// hashed, the bar moves by its bytes, processed rows leave the selection, Check all collects
// its failed entries, and the break of the operator stops the run.
} // namespace

class TMainForm::TWindowRun final : public TRunObserver {
  public:
    struct TOptions {
        // The progress text; null for a run on the current row alone, which shows none.
        std::optional<std::string_view> ProgressFormat;
        bool Deselect = false;
        std::vector<int>* FailedEntries = nullptr;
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
    void EntryDone(int ordinal, int index, bool failed) override {
        ++Processed;
        if (Options.ProgressFormat)
            Run.SetPosition((ordinal + 1) * Steps);
        if (Options.Deselect)
            Run.Deselect(index);
        // The entry alone is kept: its name and message give its line when the summary is
        // written, so a failure costs a few bytes more than a pass.
        if (failed && Options.FailedEntries != nullptr)
            Options.FailedEntries->push_back(index);
    }
    // The last step stays on show while the list's own hash is computed.
    void EntriesEnded() override { Run.Show(); }
    void ListHashDone(bool computed, const THashValue& hash) override {
        ListHashComputed = computed;
        ListHash = hash;
    }

    int Processed = 0; // entries whose result was applied, also when a failure ends the run
    bool ListHashComputed = false;
    THashValue ListHash{};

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
    ListModel().RefreshRows();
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

// The list itself, compared only while no entry failed: the list's stored hash says
// nothing new once a file is known to be bad.
void TMainForm::CompareListHash(const TWindowRun& run, bool& passed) {
    TVerItemList& list = VerList();
    if (!run.ListHashComputed) {
        const std::string text = std::string(kMsgListHashError);
        ++list.ErrorCount;
        Doc.CheckErrors.push_back(text);
        SetStatusText(text);
        passed = false;
    }
    if (passed && !SameHash(run.ListHash, list.ListHash)) {
        const std::string text = std::string(kMsgListAltered);
        ++list.ErrorCount;
        Doc.CheckErrors.push_back(text);
        SetStatusText(text);
        passed = false;
    }
}

// The end of an unattended check (started with /v) and of the first check of all files
// under /c. Returns true when the program was told to end: the command then stops.
bool TMainForm::FinishUnattendedCheck(bool passed) {
    TRunOptions& options = RunOptions();
    bool endNow = false;
    if (options.HiddenCheck) {
        options.HiddenCheck = false;
        ExitCode() = passed ? TExitCode::Ok : TExitCode::CheckFailed;
        if (options.ShowOnErrors) {
            if (passed) {
                RequestEnd();
                endNow = true;
            } else {
                // The operator sees the failed files; the summary follows in the window.
                ShowWindowOnStart = true;
            }
        } else {
            if (passed)
                ShowCheckSummary(true);
            else if (!options.CloseAfterRun)
                ShowCheckSummary(false);
            RequestEnd();
            endNow = true;
        }
    }
    if (options.CloseAfterRun) {
        ExitCode() = passed ? TExitCode::Ok : TExitCode::CheckFailed;
        EndAfterRun();
        options.CloseAfterRun = false;
        if (options.TimeoutSeconds == 0)
            endNow = true;
    }
    return endNow;
}

// ---- Calculate ----------------------------------------------------------------------------------

void TMainForm::CalcActionExecute() {
    if (ListModel().rowCount() == 0 || CurrentRow() < 0)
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
            RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, observer);
            list.CheckedCount = 0;
            Doc.Modified = true;
        },
        [&](bool) { EndWithResult(run, kCalcResult, observer.Processed); });
}

// ---- Check --------------------------------------------------------------------------------------

void TMainForm::CheckActionExecute() {
    if (ListModel().rowCount() == 0 || CurrentRow() < 0)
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
        [&](bool) { EndWithResult(run, kCheckResult, list.CheckedCount); });
}

void TMainForm::CheckAllActionExecute() {
    Doc.FailedEntries.clear();
    Doc.CheckErrors.clear();
    TLongRun run(*this, TWorkState::Running);
    bool passed = true;
    TVerItemList& list = VerList();
    list.CheckedCount = 0;
    list.ErrorCount = 0;
    TWindowRun observer(*this, run, list.Count(),
                        {.ProgressFormat = kCheckProgress, .FailedEntries = &Doc.FailedEntries});
    TLongRun::Guarded(
        [&] {
            // The list itself also after a break.
            const TRunResult result =
                RunEntries(list, {.Kind = TRunKind::Check, .ListHash = true}, observer);
            passed = result.Errors == 0;
            if (RunOptions().ReportNewFiles && !BreakAsked)
                AddNewFileErrors(run, passed);
            CompareListHash(observer, passed);
        },
        [&](bool failed) {
            // A check cut short by a failure has not shown the files to be intact.
            if (failed)
                passed = false;
            const bool interrupted = BreakAsked;
            run.End();
            if (FinishUnattendedCheck(passed))
                return;
            UpdateCounters();
            if (interrupted) {
                ShowResult(kCheckResult, list.CheckedCount, list.ErrorCount, true);
            } else {
                ShowCheckSummary(passed);
                SetStatusText(FormatText(kCheckResult, list.CheckedCount, list.ErrorCount));
            }
            RepaintRows();
        });
}

// ---- New files --------------------------------------------------------------------------------

std::vector<std::string> TMainForm::NotNewFiles() const {
    std::vector<std::string> excluded{VrfFullName(Doc.FileName, RunOptions().ProgramDir)};
    if (RunOptions().LogEnabled)
        excluded.push_back(RunOptions().LogFileName);
    return excluded;
}

TNewFilesResult TMainForm::SearchNewFiles(TLongRun& run, TEntryStates states) {
    TWindowSearch search(*this, run);
    return FindNewFiles(VerList(), NotNewFiles(), search, states);
}

void TMainForm::AddNewFileErrors(TLongRun& run, bool& passed) {
    const TNewFilesResult found = SearchNewFiles(run, TEntryStates::JustChecked);
    // A search cut short by a break proves nothing; the check ends as interrupted.
    if (found.Stopped)
        return;
    std::vector<std::string> lines;
    for (const TNewFile& file : found.Files)
        lines.push_back(NewFileLine(file.ListName));
    // A name CP1251 cannot hold is still a new file: named as far as CP1251 can show it,
    // so that such a name cannot slip past the check.
    for (const std::string& path : found.Unrepresentable)
        lines.push_back(NewFileLine(Utf8ToCp1251Lossy(path)));
    // A folder that could not be searched may hide a new file: the check has not shown there
    // are none.
    for (const TUncheckedFolder& folder : found.Unchecked)
        lines.push_back(UncheckedFolderLine(folder));
    VerList().ErrorCount += static_cast<int>(lines.size());
    if (!lines.empty())
        passed = false;
    Doc.CheckErrors.insert(Doc.CheckErrors.end(), lines.begin(), lines.end());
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
        if (AskQuery("Добавить новые файлы в список верификации?"_cp))
            AppendNewFiles(found.Files);
    }
    ReportUnrepresentableNames(found.Unrepresentable);
}

void TMainForm::AppendNewFiles(const std::vector<TNewFile>& files) {
    const int first = ListModel().rowCount();
    for (const TNewFile& file : files) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = file.ListName;
        ListModel().AppendItem(std::move(item));
    }
    Doc.Modified = true;
    UpdateCounters();
    // The new rows alone are selected, so that Calculate calculates just them.
    const QModelIndex top = ListModel().index(first);
    const QModelIndex bottom = ListModel().index(ListModel().rowCount() - 1);
    QItemSelectionModel& selection = *ListLB->selectionModel();
    selection.select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
    selection.setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    // As many of them in view as fit, the first one always.
    ListLB->scrollTo(bottom);
    ListLB->scrollTo(top);
    ListLB->setFocus();
}

// The summary is given as lines formed while they are written: a check of a million failed
// files, or a list with a long description, never has its summary held as one text.
void TMainForm::ShowCheckSummary(bool passed) {
    const TVerItemList& list = VerList();
    const std::string checked = std::to_string(list.CheckedCount);
    // A list never saved has no date; it is formatted like any other all the same.
    const std::string date = DateTimeToStr(list.CreationDate);
    const auto listLines = [&](const TLineSink& line) {
        line({Cp1251Text<"Имя файла верификации: ">, Doc.FileName});
        line({Cp1251Text<"Описание: ">, list.Description});
        line({Cp1251Text<"Дата создания: ">, date});
    };
    if (passed) {
        ShowMsgLines([&](const TLineSink& line) {
            line({Cp1251Text<"Проверка целостности прошла успешно">});
            line({Cp1251Text<"Проверено файлов: ">, checked});
            listLines(line);
        });
        return;
    }
    const std::string errors = std::to_string(list.ErrorCount);
    ShowErrLines([&](const TLineSink& line) {
        line({Cp1251Text<"Проверено файлов: ">, checked});
        line({Cp1251Text<"Число ошибок, обнаруженных в результате проверки целостности : ">,
              errors});
        listLines(line);
        line({});
        for (const int index : Doc.FailedEntries) {
            const TVerItem& item = list.Items(index);
            line({ShownName(item.FileName), " : ", item.CheckMessage.str()});
        }
        for (const std::string& text : Doc.CheckErrors)
            line({text});
    });
}
