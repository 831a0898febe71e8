// Calculating and checking the selected or all entries, with progress, interruption, the
// result texts and the check summary; Check all also ends an unattended check run.
#include "core/hashvalue.h"
#include "ui/main/busycursor.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/progress.h"
#include "util/ansi.h"
#include "util/datetime.h"
#include "util/hooks.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <vector>

namespace {

const std::string& CalcProgressText() {
    static const std::string text = Ansi("Расчет %d из %d  %s");
    return text;
}
const std::string& CheckProgressText() {
    static const std::string text = Ansi("Проверка %d из %d  %s");
    return text;
}
const std::string& CalcResultText() {
    static const std::string text = Ansi("Рассчитано файлов (%d) Ошибок (%d)");
    return text;
}
const std::string& CheckResultText() {
    static const std::string text = Ansi("Проверено файлов (%d) Ошибок (%d)");
    return text;
}
const std::string& InterruptedText() {
    static const std::string text = Ansi("Операция была прервана пользователем. ");
    return text;
}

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

// Takes processed rows out of the selection. Every change of a selection of many ranges costs
// the selection model time in proportion to their number, so the rows are taken out together,
// as often as the progress is shown: rows run in ascending order and every selected row
// between the first and the last processed one has been processed, so one range covers them.
class TDeselection {
  public:
    TDeselection(QItemSelectionModel& selection, const QAbstractItemModel& model)
        : Selection(selection), Model(model) {}
    // A run cut short by a failure still takes its processed rows out.
    ~TDeselection() { Apply(); }
    TDeselection(const TDeselection&) = delete;
    TDeselection& operator=(const TDeselection&) = delete;

    void Processed(int row) {
        if (First < 0)
            First = row;
        Last = row;
        if (std::chrono::steady_clock::now() - LastApplied >= ProgressInterval())
            Apply();
    }

    void Apply() {
        if (First >= 0)
            Selection.select(QItemSelection(Model.index(First, 0), Model.index(Last, 0)),
                             QItemSelectionModel::Deselect);
        First = Last = -1;
        LastApplied = std::chrono::steady_clock::now();
    }

  private:
    QItemSelectionModel& Selection;
    const QAbstractItemModel& Model;
    int First = -1;
    int Last = -1;
    std::chrono::steady_clock::time_point LastApplied{};
};

// ---- Shared steps -----------------------------------------------------------------------------

// The loop over two or more selected rows: each in list order gets the operation, loses its
// selection, and the loop stops after the entry during which a break was asked for.
// The selection cannot change meanwhile (the list is disabled), so the ordinal of an entry
// among the selected ones is simply the number processed so far plus one.
void RunOverSelection(TMainForm& form, const std::vector<int>& rows,
                      const std::string& progressFormat,
                      const std::function<void(TVerItem&)>& operation) {
    const int total = static_cast<int>(rows.size());
    form.Gauge->setRange(0, total);
    form.Gauge->setValue(0);
    form.Gauge->show();
    TProgressDisplay progress(form, progressFormat, total);
    TDeselection deselection(*form.ListLB->selectionModel(), form.ListModel());
    int done = 0;
    for (const int row : rows) {
        ProcessPendingEvents();
        TVerItem& item = form.VerList().Items(row);
        progress.Step(done + 1, item.FileName);
        operation(item);
        progress.Position(done);
        ++done;
        deselection.Processed(row);
        if (form.BreakRequested)
            break;
    }
    deselection.Apply();
    progress.Flush();
}

// The result text in the status line; after a break it says so, also in an error dialog.
void ShowResult(TMainForm& form, const std::string& format, int count, int errors,
                bool interrupted) {
    const std::string result = FormatText(format, count, errors);
    if (interrupted) {
        form.SetStatusText(InterruptedText() + result);
        ShowErr(InterruptedText());
    } else {
        form.SetStatusText(result);
    }
}

// Draws every row again after entries' states changed.
void RepaintRows(TMainForm& form) {
    form.ListModel().RefreshRows();
    form.ListLB->viewport()->update();
}

// The list itself, compared only while no entry failed: the list's stored hash says
// nothing new once a file is known to be bad.
void CheckListHash(TMainForm& form, bool& passed) {
    TVerItemList& list = form.VerList();
    THashValue hash{};
    if (!list.GetHash(hash)) {
        const std::string text = Ansi("Ошибка расчета Хэш-функции на файл верификации");
        ++list.ErrorCount;
        form.CheckErrors.push_back(text);
        form.SetStatusText(text);
        passed = false;
    }
    if (passed && !SameHash(hash, list.ListHash)) {
        const std::string text = Ansi("Файл верификации искажен");
        ++list.ErrorCount;
        form.CheckErrors.push_back(text);
        form.SetStatusText(text);
        passed = false;
    }
}

// The end of an unattended check (started with /v) and of the first check of all files
// under /c. Returns true when the program was told to end: the command then stops.
bool FinishUnattendedCheck(TMainForm& form, bool passed) {
    TRunOptions& options = RunOptions();
    bool endNow = false;
    if (options.HiddenCheck) {
        options.HiddenCheck = false;
        ExitCode() = passed ? 0 : 1;
        if (options.ShowOnErrors) {
            if (passed) {
                form.RequestEnd();
                endNow = true;
            } else {
                // The operator sees the failed files; the summary follows in the window.
                form.ShowOnStart = true;
            }
        } else {
            if (passed)
                form.ShowCheckSummary(true);
            else if (!options.CloseAfterRun)
                form.ShowCheckSummary(false);
            form.RequestEnd();
            endNow = true;
        }
    }
    if (options.CloseAfterRun) {
        options.CloseAfterRun = false;
        ExitCode() = passed ? 0 : 1;
        if (options.TimeoutSeconds == 0) {
            form.RequestEnd();
            endNow = true;
        } else {
            form.Timer->setInterval(options.TimeoutSeconds * 1000);
            form.Timer->start();
        }
    }
    return endNow;
}

} // namespace

// ---- Calculate ----------------------------------------------------------------------------------

void TMainForm::CalcActionExecute() {
    if (ListModel().rowCount() == 0 || CurrentRow() < 0)
        return;
    SetWorkState(wsRunning);
    TBusyCursor busy;
    int processed = 0;
    VerList().ErrorCount = 0;
    const auto calc = [this, &processed](TVerItem& item) {
        item.Calc(VerList().BaseDir);
        ++processed;
        if (!item.CalcMessage.empty())
            ++VerList().ErrorCount;
    };

    std::exception_ptr failure;
    try {
        const std::vector<int> rows = SelectedRows(*ListLB);
        if (rows.size() < 2) {
            UpdateCounters();
            calc(VerList().Items(CurrentRow()));
        } else {
            RunOverSelection(*this, rows, CalcProgressText(), calc);
        }
        Modified = true;
    } catch (...) {
        failure = std::current_exception();
    }

    UpdateCounters();
    Gauge->hide();
    ShowResult(*this, CalcResultText(), processed, VerList().ErrorCount, BreakRequested);
    SetWorkState(wsReady);
    busy.Restore();
    RepaintRows(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TMainForm::CalcAllActionExecute() {
    TBusyCursor busy;
    SetWorkState(wsRunning);
    TVerItemList& list = VerList();
    int processed = 0;
    const int count = list.Count();
    Gauge->setRange(0, count);
    Gauge->setValue(0);
    Gauge->show();
    list.ErrorCount = 0;

    std::exception_ptr failure;
    try {
        TProgressDisplay progress(*this, CalcProgressText(), count);
        for (int i = 0; i < count; ++i) {
            ProcessPendingEvents();
            TVerItem& item = list.Items(i);
            progress.Step(i + 1, item.FileName);
            item.Calc(list.BaseDir);
            ++processed;
            if (!item.CalcMessage.empty())
                ++list.ErrorCount;
            progress.Position(i);
            if (BreakRequested)
                break;
        }
        progress.Flush();
        // Also after a break: the list's own hash then covers the entries as they are.
        list.Version = kListVersion;
        THashValue hash{};
        if (list.GetHash(hash)) {
            list.ListHash = hash;
            list.ListHashCalculated = true;
        }
        list.CheckedCount = 0;
        Modified = true;
    } catch (...) {
        failure = std::current_exception();
    }

    Gauge->hide();
    UpdateCounters();
    ShowResult(*this, CalcResultText(), processed, list.ErrorCount, BreakRequested);
    SetWorkState(wsReady);
    busy.Restore();
    RepaintRows(*this);
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Check --------------------------------------------------------------------------------------

void TMainForm::CheckActionExecute() {
    if (ListModel().rowCount() == 0 || CurrentRow() < 0)
        return;
    TVerItemList& list = VerList();
    list.CheckedCount = 0;
    list.ErrorCount = 0;
    TBusyCursor busy;
    SetWorkState(wsRunning);

    std::exception_ptr failure;
    try {
        const std::vector<int> rows = SelectedRows(*ListLB);
        if (rows.size() < 2) {
            if (!list.Items(CurrentRow()).Check(list.BaseDir))
                ++list.ErrorCount;
            ++list.CheckedCount;
        } else {
            RunOverSelection(*this, rows, CheckProgressText(), [&list](TVerItem& item) {
                if (!item.Check(list.BaseDir))
                    ++list.ErrorCount;
                ++list.CheckedCount;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }

    Gauge->hide();
    UpdateCounters();
    ShowResult(*this, CheckResultText(), list.CheckedCount, list.ErrorCount, BreakRequested);
    SetWorkState(wsReady);
    busy.Restore();
    RepaintRows(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TMainForm::CheckAllActionExecute() {
    CheckErrors.clear();
    TBusyCursor busy;
    SetWorkState(wsRunning);
    bool passed = true;
    bool interrupted = false;
    TVerItemList& list = VerList();
    list.CheckedCount = 0;
    list.ErrorCount = 0;
    const int count = list.Count();
    Gauge->setRange(0, count);
    Gauge->setValue(0);
    Gauge->show();

    std::exception_ptr failure;
    try {
        TProgressDisplay progress(*this, CheckProgressText(), count);
        for (int i = 0; i < count; ++i) {
            ProcessPendingEvents();
            TVerItem& item = list.Items(i);
            progress.Step(i + 1, item.FileName);
            if (!item.Check(list.BaseDir)) {
                ++list.ErrorCount;
                passed = false;
                CheckErrors.push_back(item.FileName + " : " + item.CheckMessage);
            }
            progress.Position(i);
            ++list.CheckedCount;
            if (BreakRequested)
                break;
        }
        progress.Flush();
        CheckListHash(*this, passed);
    } catch (...) {
        failure = std::current_exception();
        // A check cut short by a failure has not shown the files to be intact.
        passed = false;
    }
    interrupted = BreakRequested;

    Gauge->hide();
    SetWorkState(wsReady);
    busy.Restore();
    if (!FinishUnattendedCheck(*this, passed)) {
        UpdateCounters();
        if (interrupted) {
            ShowResult(*this, CheckResultText(), list.CheckedCount, list.ErrorCount, true);
        } else {
            ShowCheckSummary(passed);
            SetStatusText(FormatText(CheckResultText(), list.CheckedCount, list.ErrorCount));
        }
        RepaintRows(*this);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TMainForm::ShowCheckSummary(bool passed) {
    const TVerItemList& list = VerList();
    const std::string fileLine = Ansi("Имя файла верификации: ") + VrfFileName;
    const std::string descriptionLine = Ansi("Описание: ") + list.Description;
    // A list never saved has no date; it is formatted like any other all the same.
    const std::string dateLine = Ansi("Дата создания: ") + DateTimeToStr(list.CreationDate);
    if (passed) {
        ShowMsg(Ansi("Проверка целостности прошла успешно") + "\r\n" + Ansi("Проверено файлов: ") +
                std::to_string(list.CheckedCount) + "\r\n" + fileLine + "\r\n" + descriptionLine +
                "\r\n" + dateLine);
        return;
    }
    const std::vector<std::string> head{
        Ansi("Проверено файлов: ") + std::to_string(list.CheckedCount),
        Ansi("Число ошибок, обнаруженных в результате проверки целостности : ") +
            std::to_string(list.ErrorCount),
        fileLine,
        descriptionLine,
        dateLine,
        "",
    };
    CheckErrors.insert(CheckErrors.begin(), head.begin(), head.end());
    ShowErrList(CheckErrors);
}
