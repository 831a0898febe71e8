// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The report of the list: built with progress and interruption, previewed, printed and
// saved from the preview.
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"

#include "core/report.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/printform.h"
#include "util/ansitext.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// "Building the report, element k of n" (the program's own text, spelling included).
std::string ProgressText(int ordinal, int count) {
    static const std::string format = "Создание отчета, эелемент %d из %d"_cp;
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), ordinal, count);
    return text;
}

} // namespace

void TMainForm::PrintActionExecute() {
    // Destroyed on every way out of the command.
    TPrintForm form(this);
    TReport report;
    std::string failure;
    {
        TLongRun run(*this, TWorkState::Running);
        run.ShowBar(VerList().Count());
        try {
            BuildReport(VerList(), Doc.FileName, report, [this, &run](int ordinal, int count) {
                if (BreakAsked)
                    return false;
                run.SetStatus(ProgressText(ordinal, count));
                run.SetPosition(ordinal - 1);
                run.Turn();
                return true;
            });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The ready state sets BreakAsked again, so the interruption is read first.
        const bool interrupted = BreakAsked;
        run.End();
        SetStatusText(interrupted ? std::string(kInterrupted) : "Отчет создан успешно"_cp);
    }
    if (!failure.empty()) {
        ShowErr(failure);
        return;
    }
    // Closing the window while the report was built ends the program: nothing may wait.
    if (EndRequestedFlag)
        return;
    form.ShowReport(std::move(report));
    // The report is saved where the last one was, else beside the list, else in the home
    // folder; never in the program's own folder.
    QString saveDir = NWindowSettings::Folder(NWindowSettings::TFolder::Report);
    if (saveDir.isEmpty())
        saveDir = ListFolder();
    form.SaveDlg->setDirectory(saveDir.isEmpty() ? QDir::homePath() : saveDir);
    const int result = form.exec();
    if (!form.SavedFileName.isEmpty())
        NWindowSettings::SetFolder(NWindowSettings::TFolder::Report,
                                   QFileInfo(form.SavedFileName).absolutePath());
    if (result != QDialog::Accepted)
        return;
    try {
        form.PrintWithDialog(Doc.FileName);
    } catch (const std::exception& error) {
        ShowErr(error.what());
    }
}
