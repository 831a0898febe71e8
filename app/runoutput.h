// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Where an unattended run shows what the window would show in its dialogs. Without a display
// that is standard error and the log; with one, the program's own dialogs. Texts are CP1251.
#include "util/textsink.h"

#include <string>

class TRunOutput {
  public:
    TRunOutput() = default;
    TRunOutput(const TRunOutput&) = delete;
    TRunOutput& operator=(const TRunOutput&) = delete;
    virtual void ShowErr(const std::string& text) = 0;
    virtual void ShowMsgLines(const TLineSource& lines) = 0;
    virtual void ShowErrLines(const TLineSource& lines) = 0;
    // A failure no step of the run caught (the log cannot be written, say): never logged, and
    // written to standard error, since the run is ending and no dialog may wait for it.
    void ShowFailure(const std::string& message);
    // The run has decided how it ends: where it ends at once (/c without a delay), later
    // dialogs are logged but do not wait.
    virtual void EndOfRun() {}

    virtual ~TRunOutput() = default;
};

// Without a display: each dialog is logged and written to standard error, as the log shows it.
class TConsoleOutput final : public TRunOutput {
  public:
    TConsoleOutput(bool logEnabled, std::string logFileName);

    void ShowErr(const std::string& text) override;
    void ShowMsgLines(const TLineSource& lines) override;
    void ShowErrLines(const TLineSource& lines) override;

  private:
    bool LogEnabled;
    std::string LogFileName;
};
