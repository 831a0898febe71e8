// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// A check of a whole list as one value: every entry's outcome, the new files, the list's own
// hash and its verdict, the counts and the times. The window and the unattended run both call
// RunCheck and format what it returns; nothing else decides whether a list passed.
#include "core/hashvalue.h"
#include "core/newfiles.h"
#include "core/runengine.h"
#include "core/signature.h"
#include "core/verlist.h"
#include "util/runoptions.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What a check found of one entry.
enum class TEntryOutcome : uint8_t {
    NotReached,    // a break ended the run before the entry's result was applied
    Intact,        // the file's hash equals the stored value
    Altered,       // the file's hash differs from the stored value
    Missing,       // no file under the entry's path
    NotCalculated, // the entry has no stored value to compare (or no name)
    Unreadable,    // the file is there but could not be hashed; Error tells why
};

// What the check found of the list's own hash.
enum class TListHashVerdict : uint8_t {
    Intact,      // computed and equal to the stored value
    Altered,     // computed and different from the stored value
    NotComputed, // the list could not be hashed (a text the format cannot hold, the engine)
    NotCompared, // computed, but an entry had already failed: the stored value says nothing new
};

// A failed entry, kept compactly: the name and the stored value stay in the list, so that a
// check of a million failed files holds a few dozen bytes for each beyond a pass.
struct TEntryFailure {
    int Index = -1; // the entry in the list
    TEntryOutcome Outcome = TEntryOutcome::NotReached;
    int Error = 0;         // the system's error number for Unreadable, where known; else 0
    THashValue Computed{}; // the file's hash for Altered
};

struct TCheckReport {
    std::vector<TEntryOutcome> Outcomes; // one per entry of the list, in list order
    std::vector<TEntryFailure> Failures; // the entries that failed, in list order

    bool NewFilesSearched = false; // /n ran to its end
    TNewFilesResult NewFiles;      // files, unrepresentable names and unchecked folders

    TListHashVerdict ListHash = TListHashVerdict::NotComputed;
    THashValue ComputedListHash{}; // when computed
    bool ListHashJudged = false;   // the verdict was reached (not for a run an exception cut short)
    // Why the list could not be hashed, for the caller to show before the summary (CP1251;
    // empty when it was hashed or there is nothing to tell).
    std::string ListHashError;

    // The list file's signature, verified first when a public key is given (/k); a missing or
    // invalid one is one error. SignatureError says why it could not be judged at all (the key
    // or a file could not be read), for the caller to show before the summary (CP1251).
    TSignatureVerdict Signature = TSignatureVerdict::NotRequired;
    std::string SignatureError;
    std::string SignedListFile; // CP1251: the list file the signature lines name

    int Checked = 0; // entries whose check result was applied (the window's counter)
    int Errors = 0;  // failed entries, new files and unchecked folders, and a list-hash failure
    bool Stopped = false;   // a break ended the entries or the search for new files early
    bool Exception = false; // a failure cut the run short; nothing after it was decided

    std::chrono::system_clock::time_point Started;
    std::chrono::system_clock::time_point Ended;

    // True when no entry that was checked failed, no new file or unchecked folder was found,
    // the list's own hash was computed and equal, and a required signature is valid; never
    // after an exception. A break does not fail the check by itself: the entries it left
    // unreached are not errors, and the list is still judged, as the window always judged it.
    bool Passed() const;
};

struct TCheckOptions {
    bool ReportNewFiles = false;          // /n
    std::vector<std::string> NotNewFiles; // CP1251 paths never reported as new (the list, the log)
    // /k: the public key (CP1251 file) the list file's signature is verified with first; empty
    // when no signature is required. ListFile is the file the list was read from.
    std::string PublicKeyFile;
    std::string ListFile;
};

// How a check reports to its caller: the entries' run as TRunObserver, and the search for new
// files, which takes Turn and StopRequested from it too.
class TCheckObserver : public TRunObserver {
  public:
    // Folder `ordinal` (from 0) of `folders` of the new-files search is read next (CP1251).
    virtual void FolderStarting(int ordinal, int folders, const std::string& path) {
        (void)ordinal;
        (void)folders;
        (void)path;
    }

  protected:
    ~TCheckObserver() = default;
};

// Checks every entry of the list through RunEntries, searches for new files with
// ReportNewFiles (not after a break), and computes and judges the list's own hash (also
// after a break, as the window does). Sets the list's CheckedCount and ErrorCount and each
// entry's check state as the window shows them.
TCheckReport RunCheck(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer);
// The same into `report`: when an exception (from the observer, the list hash or a worker)
// ends the run, `report` holds what was decided before it, with Exception set, and the
// exception is passed on.
void RunCheck(TVerItemList& list, const TCheckOptions& options, TCheckObserver& observer,
              TCheckReport& report);

// The errors the new-files search adds to the check: each new file, each name CP1251 cannot
// hold, and each folder that could not be searched.
int NewFileErrors(const TCheckReport& report);

// The process's exit code for an unattended check that produced `report`.
TExitCode CheckExitCode(const TCheckReport& report);
