// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// What an unattended run leaves for monitoring: a JSON report of the run (/j) and its figures
// in the Prometheus text exposition format (/m), for a check and for an import. Both are UTF-8
// texts, written with ReplaceFileWith (util/scratchfile.h) so that a reader never sees a part.
#include "core/check.h"
#include "core/import.h"
#include "core/verlist.h"
#include "util/datetime.h"
#include "util/runoptions.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// An entry of an import without a hash, as the report names it.
struct TImportFigureFailure {
    int Line = 0;     // the line of the import list, from 1 (line 1 is the description)
    std::string Name; // CP1251, the entry's name as the list holds it
    std::string Path; // CP1251, resolved against the base directory; empty for NoName
    TImportOutcome Outcome = TImportOutcome::NotCalculated;
    std::string Reason; // CP1251, the calculation's message (and the system's reason)
};

// The figures of an unattended import, filled by the runner.
struct TImportFigures {
    std::string ImportFile;  // CP1251: the import list (/i)
    std::string ListFile;    // CP1251: the verification file it is saved as
    std::string Description; // CP1251: line 1 of the import list
    int Entries = 0;         // entries read from the import list
    int Calculated = 0;      // entries whose hash was calculated
    std::vector<TImportFigureFailure> Failures;
    bool Saved = false;
    std::string Failure; // CP1251: why the run failed as a whole (a list not read or not saved)
    std::chrono::system_clock::time_point Started;
    std::chrono::system_clock::time_point Ended;
    TExitCode ExitCode = TExitCode::Ok;
};

// The JSON report of a check of `list`, read from `listFile` (CP1251), that gave `report` and
// ends the process with `exitCode`. `failure` (CP1251) says why the list could not be checked
// at all, where that is so.
std::string CheckReportJson(const TVerItemList& list, const std::string& listFile,
                            const TCheckReport& report, TExitCode exitCode,
                            const std::string& failure = {});
std::string ImportReportJson(const TImportFigures& import);

// The same runs' figures as metrics, every series labelled with the list's file name.
std::string CheckMetrics(const std::string& listFile, const TCheckReport& report,
                         TExitCode exitCode);
std::string ImportMetrics(const TImportFigures& import);

// ISO 8601 with the zone's offset ("2026-12-06T18:40:27+03:00"), in the local zone.
std::string IsoTime(std::chrono::system_clock::time_point time);
// The same for a list's date-time (local days); empty for 0, no date.
std::string IsoTime(TDateTime date);
// A hash value as sha256sum prints one: 64 lower-case hexadecimal digits.
std::string LowerHex(const THashValue& hash);
