// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// What tests read of the main window and what they arrange in it, as a command or the
// operator would have left it. Commands are reached through their actions (object names
// ending in "Action"), the widgets through their object names, dialogs through the hooks of
// the dialog modules; this is the rest, and no more.
#include "ui/main/mainform.h"

#include <string>

class TMainFormAccess {
  public:
    explicit TMainFormAccess(TMainForm& form) : Form(form) {}

    // ---- What tests read -------------------------------------------------------------------
    TWorkState State() const { return Form.WorkState; }
    bool BreakRequested() const { return Form.BreakAsked; }
    bool EndRequested() const { return Form.EndRequestedFlag; }
    // Index of the current row (the focus mark, apart from the selection), or -1.
    int CurrentRow() const { return Form.CurrentRow(); }
    std::string StatusText() const { return Form.StatusText(); } // CP1251

    // ---- What tests arrange, or read ------------------------------------------------------
    TDocument& Document() const { return Form.Doc; }
    TAddSettings& AddSettings() const { return Form.Adding; }
    TRunOptions& Options() const { return Form.Options; }
    // The model behind the list view; its helpers keep the rows aligned with the list.
    TFileListModel& ListModel() const { return *Form.Model; }
    void SetExitCode(TExitCode code) const { Form.Exit = code; }
    void SetWorkState(TWorkState state) const { Form.SetWorkState(state); }
    void SetBreakRequested(bool requested) const { Form.BreakAsked = requested; }
    void SetShowOnStart(bool show) const { Form.ShowWindowOnStart = show; }
    void SetStatusText(const std::string& text) const { Form.SetStatusText(text); } // CP1251
    void SetCaptionFor(const std::string& vrfFileName) const { Form.SetCaptionFor(vrfFileName); }
    // Shows the list's header fields, rows and counters.
    void ShowList() const { Form.ShowList(); }
    void UpdateCounters() const { Form.UpdateCounters(); }
    // The question asked before the window closes: false when the operator cancelled.
    void FormCloseQuery(bool& canClose) const { Form.FormCloseQuery(canClose); }
    // Ends the program with the exit code it holds: open dialogs close as if cancelled,
    // later ones do not wait, the close question is not asked.
    void RequestEnd() const { Form.RequestEnd(); }

  private:
    TMainForm& Form;
};

// The test interface of this window.
inline TMainFormAccess Access(TMainForm& form) {
    return TMainFormAccess(form);
}
