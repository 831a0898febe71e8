// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What the window does with the run options when it is created: run at the end of FormCreate,
// after the window, its empty list and its controls exist. The unattended runs never come here;
// a failed one may hand its list to the window (ShowFailedCheck).
#include "core/checktext.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QTimer>

#include <exception>

// Opens the /f file as the current list with the /d base directory. Returns false when the
// file could not be opened at all; that has then been reported.
bool TMainForm::OpenStartupList() {
    const TRunOptions& options = Options;
    NewList();
    Doc.FileName = options.CheckFileOption;
    VerList().BaseDir = options.BaseDirOption;
    try {
        // Failures inside the file are reported by Read; the start goes on with what was
        // read, and a check then fails on it.
        if (const TStatus status = VerList().Read(Doc.FileName, ProcessPendingEvents); !status.Ok())
            ShowErr(status.Text());
    } catch (const std::exception& failure) {
        // The file exists but cannot be read at all: nothing is open, and no name is kept
        // that a later save could overwrite.
        NewList();
        SetWorkState(TWorkState::NoList);
        ShowErr(failure.what());
        return false;
    }
    // A base directory remembered for this list is used unless /d named one.
    if (!options.BaseDirGiven)
        RestoreBaseDir();
    SetWorkState(TWorkState::Ready);
    ShowList();
    SetCaptionFor(Doc.FileName);
    Doc.Modified = false;
    RememberList();
    return true;
}

void TMainForm::RunStartupActions() {
    Timer->stop();
    const TRunOptions& options = Options;
    if (!options.ImportFileOption.empty()) {
        // The import takes precedence: the /f file is not opened.
        ImportAndCalc();
        return;
    }
    if (options.CheckFileOption.empty())
        return;
    try {
        OpenStartupList();
    } catch (...) {
        // A failure that escaped the opening (a message that cannot be written to the log,
        // say): a window that is not to be shown must not stay behind with nothing to end it.
        if (!ShowWindowOnStart && !EndRequestedFlag)
            RequestEnd();
        throw;
    }
}

void TMainForm::ShowFailedCheck(std::unique_ptr<TVerItemList> list, const std::string& fileName,
                                TCheckReport report, TExitCode exitCode) {
    Exit = exitCode;
    NewList();
    Model->SetList(nullptr);
    Doc.ListPtr = std::move(list);
    Model->SetList(&VerList());
    Doc.FileName = fileName;
    Doc.CheckReport = std::move(report);
    Doc.Modified = false;
    SetWorkState(TWorkState::Ready);
    ShowList();
    SetCaptionFor(Doc.FileName);
    // With /c and a delay the program ends that long after the check, as the window's own
    // first check of all files would; a later one does not end it.
    EndAfterRun();
    Options.CloseAfterRun = false;
    UpdateCounters();
    ShowCheckSummary();
    SetStatusText(CheckResultText(Doc.CheckReport));
    RepaintRows();
}
