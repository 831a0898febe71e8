// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The window module's side of the start: Qt on the display, the main window and the dialogs
// of an unattended run. The program decides that a window is to be shown and that the display
// opens; everything here draws.
#include "app/windowmodule.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/dialogs/qtexts.h"
#include "ui/main/mainform.h"

#include <QApplication>

#include <memory>
#include <utility>

namespace {

// Qt, started once for the run; the dialogs read the log and the time-out of the run options
// last given.
class TQtSession final : public TWindowSession {
  public:
    TQtSession(int& argc, char** argv) : Argc(argc), Argv(argv) {}

    void Start(const TRunOptions& options) {
        if (Application) {
            SetDialogSettings(DialogSettingsFrom(options));
            return;
        }
        Application = std::make_unique<QApplication>(Argc, Argv);
        InstallRussianQtTexts(*Application);
        SetHeadless(false);
        InstallMessageHooks(DialogSettingsFrom(options));
        SetProcessEventsHook([] { QCoreApplication::processEvents(); });
    }

    std::unique_ptr<TRunOutput> DialogOutput(const TRunOptions& options) override;

    void ShowWarning(const std::string& text, const TRunOptions& options) override {
        Start(options);
        ShowPlatformWarning(text);
    }

    TExitCode RunWindow(const TRunOptions& options) override {
        Start(options);
        auto mainForm = std::make_unique<TMainForm>(options);
        if (mainForm->ShowOnStart())
            mainForm->show();
        Application->exec();
        return mainForm->ExitCode();
    }

    TExitCode ShowFailedCheck(const TRunOptions& options, TUnattendedCheck run) override {
        TRunOptions windowOptions = options;
        windowOptions.HiddenCheck = false;
        windowOptions.CheckFileOption.clear(); // opened already
        Start(windowOptions);
        auto mainForm = std::make_unique<TMainForm>(windowOptions);
        mainForm->ShowFailedCheck(std::move(run.List), options.CheckFileOption,
                                  std::move(run.Report), run.ExitCode);
        if (mainForm->ShowOnStart())
            mainForm->show();
        Application->exec();
        return mainForm->ExitCode();
    }

  private:
    int& Argc;
    char** Argv;
    std::unique_ptr<QApplication> Application;
};

// An unattended run's dialogs on a display: the program's own.
class TDialogOutput final : public TRunOutput {
  public:
    TDialogOutput(TQtSession& qt, const TRunOptions& options)
        : EndsAtOnce(options.TimeoutSeconds == 0) {
        qt.Start(options);
    }

    void ShowErr(const std::string& text) override { ::ShowErr(text); }
    void ShowMsgLines(const TLineSource& lines) override { ::ShowMsgLines(lines); }
    void ShowErrLines(const TLineSource& lines) override { ::ShowErrLines(lines); }
    void EndOfRun() override {
        if (EndsAtOnce)
            CloseDialogsForEnd();
    }

  private:
    const bool EndsAtOnce;
};

std::unique_ptr<TRunOutput> TQtSession::DialogOutput(const TRunOptions& options) {
    return std::make_unique<TDialogOutput>(*this, options);
}

} // namespace

extern "C" __attribute__((visibility("default"))) TWindowSession*
QueltWindowStart(const TQueltWindowArgs* args) {
    if (args == nullptr || args->Abi != QUELT_WINDOW_ABI || args->Size != sizeof(TQueltWindowArgs))
        return nullptr;
    return std::make_unique<TQtSession>(*args->Argc, args->Argv).release();
}
