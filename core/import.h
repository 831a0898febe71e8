// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The unattended import as one value: a text list of file names is read into a verification
// list, every entry is calculated, and the list is saved beside the text list. The report says
// what happened at each step; the exit code and the failure summary are formed from it, so the
// window and a run without one decide and word it alike.
#include "core/runengine.h"
#include "core/verlist.h"
#include "util/runoptions.h"
#include "util/textsink.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Why an entry of an import has no hash.
enum class TImportOutcome : uint8_t {
    NoName,        // a blank line of the import list: the entry names no file
    Missing,       // no file under the entry's name
    Unreadable,    // the file is there but could not be hashed
    NotCalculated, // a break or a failure ended the calculation before the entry
};

// An entry without a hash, kept compactly: its name and message stay in the list.
struct TImportFailure {
    int Index = -1; // the entry in the list
    TImportOutcome Outcome = TImportOutcome::NotCalculated;
    int Error = 0; // the system's error number where known; else 0
};

struct TImportReport {
    std::string ListFileName; // the import list (CP1251)
    std::string VrfFileName;  // the verification file the list is saved as
    bool Read = false;        // the import list was read
    std::string ReadError;    // why it could not be, where a text was given

    int Lines = 0;   // lines of the import list, the description line included
    int Entries = 0; // entries of the list built from it
    int Calculated = 0;
    std::vector<TImportFailure> Failures; // entries without a hash, in list order
    bool Stopped = false;                 // a break ended the calculation
    bool Interrupted = false;             // a failure cut the calculation short
    // Why the list's own hash could not be computed after the entries (CP1251), for the caller
    // to show; empty when it was.
    std::string ListHashError;

    bool SaveTried = false; // every hash was calculated and the list was to be saved
    bool Saved = false;
    std::string SaveError; // why the list could not be saved, where a text was given

    std::chrono::system_clock::time_point Started;
    std::chrono::system_clock::time_point Ended;

    // The list was read, the calculation ran to its end, and every entry has a hash from this
    // run: the list may be saved.
    bool EveryHashCalculated() const;
};

// The verification file that the import of `listFileName` writes.
std::string ImportVrfName(const std::string& listFileName);

// Reads the import list into `list`, which must be empty: the first line is the description,
// every further line is an entry (a blank line too, which names no file), and the entries'
// names are taken against `baseDir`. Records the names, the lines and the entries in the
// report. A list that cannot be read is recorded in ReadError and the failure is passed on,
// `list` left as it was.
void ReadImportList(const std::string& listFileName, const std::string& baseDir, TVerItemList& list,
                    TImportReport& report);

// Calculates every entry and then the list's own hash through RunEntries (the caller's
// observer sees the run and may stop it), and records the outcome. A failure that cuts the
// run short is recorded as Interrupted and passed on.
void CalculateImport(TVerItemList& list, TRunObserver& observer, TImportReport& report);

// Records the entries without a hash after a calculation by whatever ran it.
void RecordImportCalculation(const TVerItemList& list, bool stopped, TImportReport& report);

// Records the outcome of saving the list; `error` is the failure's text where one was given.
void RecordImportSave(bool saved, const std::string& error, TImportReport& report);

// The exit code of an unattended import that produced `report`.
TExitCode ImportExitCode(const TImportReport& report);

// The summary of an import that calculated not every hash, as CP1251 lines: the list that was
// not saved, the number of entries without a hash, an empty line, and one line per such entry
// with its reason (a blank line of the import list by its line number).
void ImportFailureSummary(const TImportReport& report, const TVerItemList& list,
                          const TLineSink& line);
