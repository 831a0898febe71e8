// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
#include <cstdint>
#include <string>

// Run options read from the command line at start; they are passed down to the window and the
// unattended runs, and the core and the utilities are given what they need.
struct TRunOptions {
    std::string ProgramDir{}; // directory of the executable, ending in "/"
    std::string BaseDirOption{};
    bool BaseDirGiven = false; // /d was given: it wins over a base directory the window remembers
    std::string CheckFileOption{};
    std::string ImportFileOption{};
    bool LogEnabled = false;
    std::string LogFileName{};
    bool CloseAfterRun = false;
    bool HiddenCheck = false;
    bool ShowOnErrors = false;
    bool ClearLog = false;
    bool ReportNewFiles = false; // a check of all files also reports files beside the listed ones
    int32_t TimeoutSeconds = 0;
    std::string JsonReportFile{}; // /j: the run's report in JSON, written after a /v or /i run
    std::string MetricsFile{};    // /m: the run's figures for a metrics collector
    std::string SigningKeyFile{}; // /s: an import's saved list is signed with this private key
    std::string PublicKeyFile{};  // /k: a check of all files first verifies the list's signature
};

// The process's exit codes.
enum class TExitCode : int {
    Ok = 0,               // normal end; the check passed; the import saved
    CheckFailed = 1,      // the check found errors, or its list was unreadable
    ImportIncomplete = 2, // an import's hash, name or list failed
    StartStopped = 3,     // a wrong argument, or the log cannot be prepared
    SaveFailed = 4,       // an import's list could not be saved
    ListMissing = 5,      // the /f file does not exist
    BaseDirMissing = 6,   // the /d directory does not exist
};
