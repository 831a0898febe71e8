// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The unattended runs: the check of a list (/f with /v) and the import of a text list (/i with
// /c or /v). They run over the core's reports with no window and no Qt: what the window would
// show goes to a TRunOutput, the monitoring files are written, and the exit code is returned.
#include "app/runoutput.h"
#include "core/check.h"
#include "core/verlist.h"
#include "util/runoptions.h"

#include <memory>
#include <string>

// What the start does with its switches.
enum class TStartKind {
    Window,           // the main window, with the /f list or the /i import in it
    UnattendedCheck,  // /f with /v (and no /i)
    UnattendedImport, // /i with /c or /v
};
TStartKind StartKindOf(const TRunOptions& options);

// An unattended check, done. With a display, a failed /v /e check is shown in the window: the
// checked list and its report are handed to it.
struct TUnattendedCheck {
    TExitCode ExitCode = TExitCode::Ok;
    bool ShowWindow = false;
    std::unique_ptr<TVerItemList> List; // the checked list, when ShowWindow
    TCheckReport Report;
};

// Checks the /f list as the window's first Check all did under /v: the summary as the switches
// ask for it, the /j and /m files, the exit code. `headless`: nobody can look at a window.
TUnattendedCheck RunUnattendedCheck(const TRunOptions& options, bool headless, TRunOutput& output);

// Imports the /i list, calculates every hash and saves the list beside it; the failure
// summary, the /j and /m files, the exit code.
TExitCode RunUnattendedImport(const TRunOptions& options, TRunOutput& output);
