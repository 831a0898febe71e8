// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The run engine: the same entry states, counters and list hash as the one-by-one operations
// whatever the number of workers; results applied in list order when later files finish
// first; the pool grows while files wait; a stop inside a file leaves that entry untouched; a
// worker's failure is passed on and leaves no thread behind.
#include "core/runengine.h"

#include "../util/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Threads of this process, as the kernel counts them.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "Threads:") {
            int count = 0;
            status >> count;
            return count;
        }
    }
    return -1;
}

// More workers than this machine has CPUs, one, and none (hashing on the calling thread).
std::vector<int> WorkerCounts() {
    return {0, 1, static_cast<int>(std::thread::hardware_concurrency()) * 2 + 1};
}

// Everything a run may change in an entry, for comparing.
struct TEntryState {
    bool Calculated;
    THashValue Hash;
    bool Checked;
    bool CheckPassed;
    std::string CalcMessage;
    std::string CheckMessage;
    bool operator==(const TEntryState&) const = default;
};

TEntryState StateOf(const TVerItem& item) {
    return {item.Calculated,  item.Hash,        item.Checked,
            item.CheckPassed, item.CalcMessage, item.CheckMessage};
}

std::vector<TEntryState> StatesOf(const TVerItemList& list) {
    std::vector<TEntryState> states;
    for (int i = 0; i < list.Count(); ++i) {
        states.push_back(StateOf(list.Items(i)));
    }
    return states;
}

// Records what the run told; stops when told to.
class TRecorder final : public TRunObserver {
  public:
    void Turn() override {
        ++Turns;
        if (OnTurn) {
            OnTurn(*this);
        }
    }
    bool StopRequested() override { return Stop; }
    void EntryStarting(int ordinal, int index) override {
        Started.push_back(index);
        (void)ordinal;
    }
    void EntryDone(int ordinal, int index, bool failed) override {
        Ordinals.push_back(ordinal);
        Done.push_back(index);
        Failed.push_back(failed);
    }
    void ListHashDone(bool computed, const THashValue& hash) override {
        ListHashComputed = computed;
        ListHash = hash;
    }

    int Turns = 0;
    bool Stop = false;
    std::function<void(TRecorder&)> OnTurn;
    std::vector<int> Started;
    std::vector<int> Ordinals;
    std::vector<int> Done;
    std::vector<bool> Failed;
    bool ListHashComputed = false;
    THashValue ListHash{};
};

class RunEngineTest : public ::testing::Test {
  protected:
    void TearDown() override {
        SetRunWorkers(-1);
        SetRunHasher({});
    }

    // A list over real files, one per kind of outcome: intact, altered, missing, not a regular
    // file (its hash fails), never calculated, no name, empty, relative.
    std::unique_ptr<TVerItemList> MixedList() {
        auto list = std::make_unique<TVerItemList>(Dir.path() + "/");
        const auto add = [&](const std::string& name) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = name;
            list->AddItem(std::move(item));
        };
        MakeFile(Dir / "intact", "intact");
        MakeFile(Dir / "altered", "before");
        MakeFile(Dir / "missing", "soon gone");
        std::remove((Dir / "fifo").c_str()); // from the list made before
        MakeFifo(Dir / "fifo");
        MakeFile(Dir / "never", "never calculated");
        MakeFile(Dir / "empty", "");
        MakeFile(Dir / "relative", "relative");
        for (const char* name : {"intact", "altered", "missing", "fifo", "never", "empty"}) {
            add(Dir / name);
        }
        add("");
        add("./relative");
        for (int i = 0; i < list->Count(); ++i) {
            if (list->Items(i).FileName != Dir / "never") {
                list->Items(i).Calc(list->BaseDir);
            }
        }
        MakeFile(Dir / "altered", "after");
        std::remove((Dir / "missing").c_str());
        return list;
    }

    TempDir Dir;
};

// Check and Calculate through the engine give exactly what Check and Calc of each entry give,
// with every number of workers, over the selected rows and over all with the list's hash.
TEST_F(RunEngineTest, SameStatesCountersAndListHashAsOneByOne) {
    for (const TRunKind kind : {TRunKind::Check, TRunKind::Calc}) {
        auto reference = MixedList();
        reference->ErrorCount = 0;
        int referenceErrors = 0;
        for (int i = 0; i < reference->Count(); ++i) {
            TVerItem& item = reference->Items(i);
            bool failed = false;
            if (kind == TRunKind::Check) {
                failed = !item.Check(reference->BaseDir);
            } else {
                item.Calc(reference->BaseDir);
                failed = !item.CalcMessage.empty();
            }
            referenceErrors += failed ? 1 : 0;
        }
        THashValue referenceListHash{};
        ASSERT_TRUE(reference->GetHash(referenceListHash));

        for (const int workers : WorkerCounts()) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " +
                         (kind == TRunKind::Check ? "check" : "calc"));
            SetRunWorkers(workers);
            auto list = MixedList();
            TRecorder recorder;
            const TRunResult result = RunEntries(*list, {.Kind = kind, .ListHash = true}, recorder);
            EXPECT_EQ(StatesOf(*list), StatesOf(*reference));
            EXPECT_EQ(result.Processed, list->Count());
            EXPECT_EQ(result.Errors, referenceErrors);
            EXPECT_EQ(list->ErrorCount, referenceErrors);
            EXPECT_EQ(list->CheckedCount, kind == TRunKind::Check ? list->Count() : 0);
            EXPECT_FALSE(result.Stopped);
            EXPECT_TRUE(recorder.ListHashComputed);
            EXPECT_EQ(recorder.ListHash, referenceListHash);
            if (kind == TRunKind::Calc) {
                EXPECT_EQ(list->ListHash, referenceListHash);
                EXPECT_TRUE(list->ListHashCalculated);
            }

            // The selected rows alone: the others keep their states.
            auto partial = MixedList();
            const std::vector<TEntryState> before = StatesOf(*partial);
            const std::vector<int> rows{1, 3, 7};
            TRecorder rowsRecorder;
            RunEntries(*partial, {.Kind = kind, .Rows = &rows}, rowsRecorder);
            EXPECT_EQ(rowsRecorder.Done, rows);
            for (int i = 0; i < partial->Count(); ++i) {
                const bool selected = i == 1 || i == 3 || i == 7;
                EXPECT_EQ(StateOf(partial->Items(i)),
                          selected ? StateOf(reference->Items(i)) : before[i])
                    << i;
            }
            EXPECT_FALSE(rowsRecorder.ListHashComputed);
        }
    }
}

// A hasher whose later files finish first: the results still come in list order.
TEST_F(RunEngineTest, ResultsAreAppliedInListOrderWhenLaterFilesFinishFirst) {
    constexpr int kEntries = 40;
    SetRunWorkers(static_cast<int>(std::thread::hardware_concurrency()) * 2 + 2);
    SetRunHasher([](const std::string& path, THashProgress&) {
        const int n = std::stoi(path.substr(path.rfind('/') + 1));
        std::this_thread::sleep_for(std::chrono::microseconds((kEntries - n) * 300));
        TFileResult result{.Outcome = TFileResult::TOutcome::Hashed};
        result.Hash.fill(static_cast<uint8_t>(n));
        return result;
    });
    TVerItemList list("/data/");
    for (int i = 0; i < kEntries; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = "/data/" + std::to_string(i);
        list.AddItem(std::move(item));
    }
    TRecorder recorder;
    std::vector<int> order;
    for (int i = 0; i < kEntries; ++i) {
        order.push_back(i);
    }
    RunEntries(list, {.Kind = TRunKind::Calc}, recorder);
    EXPECT_EQ(recorder.Started, order);
    EXPECT_EQ(recorder.Done, order);
    EXPECT_EQ(recorder.Ordinals, order);
    for (int i = 0; i < kEntries; ++i) {
        EXPECT_EQ(list.Items(i).Hash[0], i);
        EXPECT_TRUE(list.Items(i).Calculated);
    }
}

// The program's own pool starts one worker per CPU, which is what a warm page cache needs, and
// starts more while the files keep them waiting (a disk), up to its full size.
TEST_F(RunEngineTest, WorkersGrowWhileFilesWait) {
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    SetRunHasher([&](const std::string&, THashProgress&) {
        const int now = ++inFlight;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(2ms);
        --inFlight;
        return TFileResult{.Outcome = TFileResult::TOutcome::Hashed};
    });
    TVerItemList list("/data/");
    for (int i = 0; i < 300; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = "/data/" + std::to_string(i);
        list.AddItem(std::move(item));
    }
    TRecorder recorder;
    EXPECT_EQ(RunEntries(list, {.Kind = TRunKind::Calc}, recorder).Processed, list.Count());
    EXPECT_EQ(most.load(), DefaultRunWorkers());
}

// A hasher that never finishes the third file until told to stop: a stop asked for while it
// runs leaves that entry and every later one exactly as they were, the run ends as stopped,
// and the list's own hash is still computed.
TEST_F(RunEngineTest, StopInsideAFileLeavesThatEntryUntouched) {
    for (const int workers : WorkerCounts()) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        SetRunWorkers(workers);
        std::atomic<bool> blocking{false};
        SetRunHasher([&blocking](const std::string& path, THashProgress& progress) {
            TFileResult result{.Outcome = TFileResult::TOutcome::Hashed};
            result.Hash.fill(0x11);
            if (path.ends_with("/2")) {
                progress.Start(1 << 30);
                blocking = true;
                uint64_t done = 0;
                while (!progress.Report(done)) {
                    done += 1024;
                    std::this_thread::sleep_for(1ms);
                }
                result.Outcome = TFileResult::TOutcome::Stopped;
            }
            return result;
        });
        TVerItemList list("/data/");
        for (int i = 0; i < 5; ++i) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = "/data/" + std::to_string(i);
            item->CalcMessage = "old";
            list.AddItem(std::move(item));
        }
        const std::vector<TEntryState> before = StatesOf(list);
        TRecorder recorder;
        // The operator's break comes while the third file is being hashed.
        recorder.OnTurn = [&blocking](TRecorder& r) {
            if (blocking && r.Started.size() == 3) {
                r.Stop = true;
            }
        };
        const TRunResult result =
            RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, recorder);
        EXPECT_TRUE(result.Stopped);
        EXPECT_EQ(result.Processed, 2);
        EXPECT_EQ(recorder.Done, (std::vector<int>{0, 1}));
        EXPECT_TRUE(list.Items(1).Calculated);
        for (int i = 2; i < 5; ++i) {
            EXPECT_EQ(StateOf(list.Items(i)), before[i]) << i;
        }
        EXPECT_TRUE(recorder.ListHashComputed);
    }
}

// A hasher that throws for one file: the run passes the failure on when that entry's turn
// comes, the entries before it keep their results, and no worker thread is left behind.
TEST_F(RunEngineTest, FailureInAWorkerIsPassedOnAndLeavesNoThread) {
    const int threadsBefore = ThreadCount();
    for (const int workers : WorkerCounts()) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        SetRunWorkers(workers);
        SetRunHasher([](const std::string& path, THashProgress&) {
            if (path.ends_with("/3")) {
                throw std::runtime_error("worker failed");
            }
            TFileResult result{.Outcome = TFileResult::TOutcome::Hashed};
            result.Hash.fill(0x22);
            return result;
        });
        TVerItemList list("/data/");
        for (int i = 0; i < 8; ++i) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = "/data/" + std::to_string(i);
            list.AddItem(std::move(item));
        }
        TRecorder recorder;
        EXPECT_THROW(RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, recorder),
                     std::runtime_error);
        EXPECT_EQ(recorder.Done, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(list.Items(2).Calculated);
        EXPECT_FALSE(list.Items(3).Calculated);
        EXPECT_FALSE(recorder.ListHashComputed);
        // A joined thread may still be counted by the kernel for a moment while it is reaped.
        for (int i = 0; i < 1000 && ThreadCount() != threadsBefore; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(ThreadCount(), threadsBefore);
    }
}

// While a slow file is hashed the calling thread turns again and again, and learns the bytes
// done.
TEST_F(RunEngineTest, CallingThreadTurnsWhileAFileIsHashed) {
    for (const int workers : WorkerCounts()) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        SetRunWorkers(workers);
        SetRunHasher([](const std::string&, THashProgress& progress) {
            progress.Start(10);
            for (uint64_t done = 0; done <= 10; ++done) {
                progress.Report(done);
                std::this_thread::sleep_for(10ms);
            }
            return TFileResult{.Outcome = TFileResult::TOutcome::Hashed};
        });
        TVerItemList list("/data/");
        auto item = std::make_unique<TVerItem>();
        item->FileName = "/data/slow";
        list.AddItem(std::move(item));

        struct TProgressRecorder final : TRunObserver {
            void Turn() override { ++Turns; }
            void EntryProgress(uint64_t done, int64_t size) override {
                LastDone = done;
                Size = size;
            }
            int Turns = 0;
            uint64_t LastDone = 0;
            int64_t Size = -1;
        } recorder;
        RunEntries(list, {.Kind = TRunKind::Calc}, recorder);
        EXPECT_GT(recorder.Turns, 1);
        EXPECT_GT(recorder.LastDone, 0u);
        EXPECT_EQ(recorder.Size, 10);
    }
}

// The list's own hash turns as the run does, through its observer: a window that paces its
// events by the observer is not made to run them for every entry of a long list.
TEST_F(RunEngineTest, ListHashTurnsThroughTheObserver) {
    TVerItemList list("/data/");
    for (int i = 0; i < 50; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = "/data/never-calculated-" + std::to_string(i);
        list.AddItem(std::move(item));
    }
    for (const TRunKind kind : {TRunKind::Check, TRunKind::Calc}) {
        SCOPED_TRACE(kind == TRunKind::Check ? "check" : "calc");
        int turnsInListHash = 0;
        bool entriesOver = false;
        TRecorder recorder;
        recorder.OnTurn = [&](TRecorder& r) {
            entriesOver = entriesOver || r.Done.size() == 50;
            turnsInListHash += entriesOver ? 1 : 0;
        };
        RunEntries(list, {.Kind = kind, .ListHash = true}, recorder);
        EXPECT_TRUE(recorder.ListHashComputed);
        EXPECT_EQ(turnsInListHash, 50);
    }
}

} // namespace
