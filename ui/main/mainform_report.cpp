// The report of the list: built with progress and interruption, previewed, printed and
// saved from the preview.
#include "ui/main/busycursor.h"
#include "ui/main/mainform.h"

#include "core/report.h"
#include "ui/dialogs/printform.h"
#include "util/ansi.h"
#include "util/hooks.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// "Building the report, element k of n" (the program's own text, spelling included).
std::string ProgressText(int ordinal, int count) {
    static const std::string format = Ansi("Создание отчета, эелемент %d из %d");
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
        TBusyCursor busy;
        SetWorkState(wsRunning);
        Gauge->setRange(0, VerList().Count());
        Gauge->setValue(0);
        Gauge->show();
        try {
            BuildReport(VerList(), VrfFileName, report, [this](int ordinal, int count) {
                if (BreakRequested)
                    return false;
                ProcessPendingEvents();
                SetStatusText(ProgressText(ordinal, count));
                Gauge->setValue(ordinal - 1);
                return true;
            });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The ready state sets BreakRequested again, so the interruption is read first.
        Gauge->hide();
        SetStatusText(BreakRequested ? Ansi("Операция была прервана пользователем. ")
                                     : Ansi("Отчет создан успешно"));
        SetWorkState(wsReady);
    }
    if (!failure.empty()) {
        ShowErr(failure);
        return;
    }
    // Closing the window while the report was built ends the program: nothing may wait.
    if (EndRequested())
        return;
    form.ShowReport(std::move(report));
    if (form.exec() != QDialog::Accepted)
        return;
    try {
        form.PrintWithDialog(VrfFileName);
    } catch (const std::exception& error) {
        ShowErr(error.what());
    }
}
