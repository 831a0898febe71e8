// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Reading the start-up switches into the run options.
#include "util/runoptions.h"

#include <optional>
#include <string>
#include <vector>

struct TStartupError {
    std::string Message; // CP1251, shown with ShowErr
    TExitCode ExitCode = TExitCode::StartStopped;
};

enum class TInfoRequest { None, Help, Version };

struct TCommandLine {
    TRunOptions Options;                // the options as far as they were read
    std::optional<TStartupError> Error; // the first failing argument, or /v without /f
    TInfoRequest Info = TInfoRequest::None;
};

// The directory relative values are taken against: the process's working directory in
// CP1251, or why it cannot be named.
struct TWorkingDir {
    std::string Path;    // CP1251, absolute; empty when unknown
    std::string Failure; // CP1251, why Path is unknown
};
TWorkingDir CurrentWorkingDir();

// Initial options for a program living in programDir (ending in "/").
TRunOptions DefaultRunOptions(const std::string& programDir);

// Reads the UTF-8 arguments (program name excluded) first to last and stops at the first
// one that fails. Relative values of /f, /i, /d, /l, /j, /m, /s and /k are made absolute against
// workingDir here, once, so that every later use means the same file. LogFileName stays empty when
// /l named no file: the start-up settles it (beside the program).
TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& programDir,
                              const TWorkingDir& workingDir = CurrentWorkingDir());

// Directory of the running executable as a CP1251 text ending in "/".
std::string ExecutableDir();

// Usage text printed by --help (UTF-8).
std::string UsageText();
