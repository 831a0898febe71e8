// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The window module: everything that draws (the main window, the dialogs, their pictures and
// Qt itself) lives in a shared module that the program loads only when a window is to be
// shown, so that the program alone runs on a machine without a desktop. The module and the
// program are built together from one source tree; QUELT_WINDOW_ABI tells a module of another
// build from one of this one.
#include "app/runoutput.h"
#include "app/unattended.h"
#include "util/runoptions.h"

#include <memory>
#include <string>

// Qt, started by the module for the rest of the run; deleting the session ends Qt.
class TWindowSession {
  public:
    TWindowSession() = default;
    TWindowSession(const TWindowSession&) = delete;
    TWindowSession& operator=(const TWindowSession&) = delete;
    virtual ~TWindowSession() = default;

    // An unattended run's dialogs on the display: the program's own message dialogs, which
    // read the log and the time-out of these run options.
    virtual std::unique_ptr<TRunOutput> DialogOutput(const TRunOptions& options) = 0;
    // A warning that is never logged: the log itself could not be prepared.
    virtual void ShowWarning(const std::string& text, const TRunOptions& options) = 0;
    // The main window with the /f list or the /i import in it, until the operator closes it.
    virtual TExitCode RunWindow(const TRunOptions& options) = 0;
    // The window with a list an unattended check found failed: the checked list and its
    // report, shown as the window's own check would show them.
    virtual TExitCode ShowFailedCheck(const TRunOptions& options, TUnattendedCheck run) = 0;
};

// Raised whenever this header or a type it names changes.
#define QUELT_WINDOW_ABI 1

extern "C" {

// What the program hands the module's entry point.
struct TQueltWindowArgs {
    unsigned Abi;  // QUELT_WINDOW_ABI of the program
    unsigned Size; // sizeof(TQueltWindowArgs) of the program
    int* Argc;     // the command line, for Qt; both must outlive the session
    char** Argv;
};

// The module's one exported function: starts Qt on the display and returns the session,
// owned by the caller. Null when the arguments are of another build.
TWindowSession* QueltWindowStart(const TQueltWindowArgs* args);
}

// The entry point's name, as the program looks it up.
inline constexpr const char* kQueltWindowEntry = "QueltWindowStart";
