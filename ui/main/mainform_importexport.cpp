// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Import and export of plain lists of file names, and the unattended import (/i): read a
// list of names, calculate every hash, save the list beside it and set the exit code.
#include "core/import.h"
#include "core/message.h"
#include "core/textlines.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/busycursor.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/runoptions.h"
#include "util/scopeexit.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

constexpr TFixedText kTextFilter = "Текстовые файлы *.txt|*.txt|Все файлы *.*|*.*";

// One file name from a file dialog, as CP1251; empty when cancelled or not representable
// (which has then been reported).
std::string ChosenFile(QWidget* parent, TFileDialogRequest::TKind kind, TFixedText title,
                       const QString& startDir = {}) {
    TFileDialogRequest request;
    request.Kind = kind;
    request.Title = Text(title);
    request.Filter = Text(kTextFilter);
    request.DefaultSuffix = "txt";
    request.StartDir = startDir;
    const QStringList chosen = RunFileDialog(parent, request);
    std::string name;
    // Several files may be selected for an import; only the first is read.
    if (chosen.isEmpty() || !AnsiFileName(chosen.first(), name))
        return {};
    return name;
}

// True when the name may be added: asks about the current verification file and about a
// name already listed.
bool MayImport(const TMainForm& form, const std::string& name,
               const std::unordered_set<std::string>& listed) {
    if (form.IsCurrentVrfFile(name) && !AskQuery(CurrentVrfFileQuestion(name)))
        return false;
    if (listed.contains(name) && !AskQuery(AlreadyListedQuestion(name)))
        return false;
    return true;
}

} // namespace

void TMainForm::ExportActionExecute() {
    const std::string fileName =
        ChosenFile(this, TFileDialogRequest::SaveFile, "Выберите файл для экспорта");
    if (fileName.empty())
        return;
    if (FileExists(TSysPath::FromCp1251(fileName)) && !AskQuery(OverwriteQuestion(fileName)))
        return;
    const TBusyCursor busy;
    const TVerItemList& list = VerList();
    WriteTextLines(fileName, list.Count(),
                   [&list](int i) -> const std::string& { return list.Strings(i); });
}

void TMainForm::ImportActionExecute() {
    // Where the last import was read, in this run or an earlier one, else beside the list.
    QString startDir = Q(OpenDlgStartDir);
    if (startDir.isEmpty())
        startDir = NWindowSettings::Folder(NWindowSettings::TFolder::Import);
    if (startDir.isEmpty())
        startDir = ListFolder();
    const std::string fileName =
        ChosenFile(this, TFileDialogRequest::OpenFiles, "Выберите файл для импорта", startDir);
    if (fileName.empty()) {
        UpdateCounters();
        ListLB->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Also when the file cannot be read: the cursor, the counters and the focus come back.
    const TScopeExit ending([this] {
        FocusLastRow();
        UpdateCounters();
        QApplication::restoreOverrideCursor();
    });
    const std::vector<std::string> lines = ReadTextLines(fileName);

    // The exact look-up by name, kept in step with the list, so that importing stays linear.
    std::unordered_set<std::string> listed;
    for (int i = 0; i < VerList().Count(); ++i)
        listed.insert(VerList().Strings(i));
    for (const std::string& name : lines) {
        // A relative name is taken against the current directory here, as any path is.
        if (!FileExists(TSysPath::FromCp1251(name)) || !MayImport(*this, name, listed))
            continue;
        auto item = std::make_unique<TVerItem>();
        item->FileName = name;
        Doc.Modified = true;
        Model->AppendItem(std::move(item));
        listed.insert(name);
    }
    OpenDlgStartDir = DirectoryOf(fileName);
    NWindowSettings::SetFolder(NWindowSettings::TFolder::Import, Q(OpenDlgStartDir));
}

void TMainForm::ImportAndCalc() {
    const TRunOptions& options = Options;
    TImportReport report;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SetWorkState(TWorkState::Busy);
        const TScopeExit ending([this] {
            UpdateCounters();
            QApplication::restoreOverrideCursor();
        });
        try {
            ReadImportList(options.ImportFileOption, options.BaseDirOption, VerList(), report);
        } catch (...) {
            // Nothing was imported, so nothing can be saved: a scheduled job must not take
            // this for success, nor wait for an operator when it asked to end.
            SetWorkState(TWorkState::Ready);
            Exit = ImportExitCode(report);
            EndAfterRun();
            throw;
        }
        Doc.FileName = report.VrfFileName;
        DirEdt->setText(Q(options.BaseDirOption));
        if (report.Lines > 0)
            ShowDescription(VerList().Description);
        // One reset of the rows for the whole list: nothing was drawn in between.
        Model->ResetRows();
        Doc.Modified = report.Entries > 0;
    }

    try {
        CalcAllActionExecute();
    } catch (...) {
        // A calculation cut short leaves hashes missing and saves nothing: the run must
        // neither count as a success nor wait for an operator when it asked to end.
        report.Interrupted = true;
        RecordImportCalculation(VerList(), BreakAsked, report);
        Exit = ImportExitCode(report);
        EndAfterRun();
        throw;
    }
    RecordImportCalculation(VerList(), BreakAsked, report);
    if (!report.EveryHashCalculated()) {
        Exit = ImportExitCode(report);
        // Asked to end, the program does not wait on the summary: it is logged, and written to
        // standard error without a display. Formed as it is written, as a check's summary.
        EndAfterRun();
        ShowErrLines([&](const TLineSink& line) { ImportFailureSummary(report, VerList(), line); });
        return;
    }
    bool saved = false;
    TLongRun::Guarded(
        [&] {
            try {
                // Under /s the list is signed at once: a signature not made is a failed save.
                const bool signing = !options.SigningKeyFile.empty();
                saved = SaveList({.StayBusy = true, .OfferSigning = !signing});
                if (saved && signing)
                    saved = SignSavedListWith(options.SigningKeyFile);
            } catch (const std::exception& failure) {
                RecordImportSave(false, failure.what(), report);
                throw;
            }
            RecordImportSave(saved, {}, report);
        },
        [&](bool) {
            if (!saved) {
                Exit = ImportExitCode(report);
                if (WorkState != TWorkState::Ready)
                    SetWorkState(TWorkState::Ready);
            }
            if (!Options.CloseAfterRun && WorkState != TWorkState::Ready)
                SetWorkState(TWorkState::Ready);
            EndAfterRun();
        });
}
