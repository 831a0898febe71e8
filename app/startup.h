// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's start-up: switches, log file, the unattended runs, the window module when a
// window is to be shown, exit code.
#include "util/runoptions.h"

#include <string>

// True when the run has no display: none is named and no platform was asked for, or none
// of those named can be opened (said once on standard error). The program then shows no
// window and never waits for an operator.
bool DecideHeadless();

// Settles the log file name and creates or empties the log file. On failure returns false
// with the failing file's name in `failedFile`.
bool PrepareLogFile(TRunOptions& options, std::string& failedFile);

TExitCode RunQuelt(int argc, char** argv);
