// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The run engine: calculates or checks a sequence of the list's entries and then, where the
// command asks for it, the list's own hash. Files are looked up and hashed by a pool of worker
// threads ahead of the calling thread, with a bounded number of entries in flight; their
// results are applied to the entries on the calling thread in run order, so that states,
// messages and counters come out exactly as if the files were hashed one after the other.
#include "core/hashvalue.h"
#include "core/verlist.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TRunKind { Calc, Check };

// How a run reports to its caller and learns that it must stop. Every call comes on the
// thread that started the run.
class TRunObserver {
  public:
    // Before every entry, at least every RunTurnInterval() while the calling thread waits
    // for a file, and before every entry of the list's own hash: the caller lets its events
    // run here, as often as it sees fit.
    virtual void Turn() {}
    // Asked after every Turn: true ends the run. An entry whose hash is not complete at that
    // moment is left exactly as it was, as if not reached.
    virtual bool StopRequested() { return false; }
    // List entry `index`, number `ordinal` of the run (from 0), is next.
    virtual void EntryStarting(int ordinal, int index) {
        (void)ordinal;
        (void)index;
    }
    // Bytes of the current entry's file hashed so far, of `sizeOf` (-1 when not known).
    virtual void EntryProgress(uint64_t bytesDone, int64_t sizeOf) {
        (void)bytesDone;
        (void)sizeOf;
    }
    // What the lookup and hashing of the entry's file gave, just before it is applied (an
    // empty TFileResult for an entry decided without its file).
    virtual void EntryFile(int index, const TFileResult& file) {
        (void)index;
        (void)file;
    }
    // The entry's result was applied; `failed`: it counts as an error of the run.
    virtual void EntryDone(int ordinal, int index, bool failed) {
        (void)ordinal;
        (void)index;
        (void)failed;
    }
    // The entries are over, done or stopped; the list's own hash follows where asked for.
    virtual void EntriesEnded() {}
    // The list's own hash was computed into `hash`, or could not be (`computed` false).
    virtual void ListHashDone(bool computed, const THashValue& hash) {
        (void)computed;
        (void)hash;
    }

  protected:
    ~TRunObserver() = default;
};

struct TRunRequest {
    TRunKind Kind = TRunKind::Check;
    // The list's entries to run, in run order; null runs every entry in list order.
    const std::vector<int>* Rows = nullptr;
    // After the entries, also after a stop: Calc stores the list's version and its hash
    // (ListHash, ListHashCalculated; both kept when it cannot be computed); Check computes it
    // for the caller to compare. Both report it through ListHashDone.
    bool ListHash = false;
};

struct TRunResult {
    int Processed = 0;    // entries whose result was applied
    int Errors = 0;       // of those, the ones that count as errors
    bool Stopped = false; // the observer asked to stop before the last entry was applied
    // Why the list's own hash could not be computed, for the caller to show (CP1251; empty
    // when it was computed, or when there is nothing to tell).
    std::string ListHashError;
};

// Runs the request. Each applied entry adds to the list's counters as the commands count:
// ErrorCount for a failed entry, and CheckedCount for every checked one; the caller resets
// them. An exception (from the observer, the list hash, or a worker's hasher for the entry
// whose turn it is) ends the run and is passed on after every worker has stopped.
TRunResult RunEntries(TVerItemList& list, const TRunRequest& request, TRunObserver& observer);

// How one worker hashes the file of one entry (a CP1251 path); must be thread-safe. Tests
// put in hashers that finish out of order, wait to be stopped or throw.
using THasher = std::function<TFileResult(const std::string& path, THashProgress& progress)>;
// An empty hasher restores HashEntryFile.
void SetRunHasher(THasher hasher);

// Worker threads of a run. 0 hashes on the calling thread; a negative number restores the
// default, DefaultRunWorkers().
void SetRunWorkers(int workers);
// For tests: at most this many workers can be started; starting one more fails as when the
// system refuses a thread. A negative number leaves the system alone to decide.
void SetStartableRunWorkers(int workers);
int RunWorkers();
// Enough threads to keep every CPU the process may run on busy hashing, and more reads in
// flight than CPUs, which a disk needs when the files are not in the page cache. A run with
// this default starts one worker per CPU and starts more only while they wait for their files.
int DefaultRunWorkers();

// The longest the calling thread waits for a file before it turns again.
std::chrono::milliseconds RunTurnInterval();
