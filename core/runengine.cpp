// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/runengine.h"

#include "quelt_version.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

// Well under the 50 ms within which the window must see its events again.
constexpr std::chrono::milliseconds kTurnInterval(20);
// Reads in flight per CPU: a cold page cache needs many at once (20,000 small files took 0.72 s
// with 8 threads on two CPUs and 0.50 s with 16 to 128), while a warm one is CPU-bound and
// loses little to threads that wait for their turn on a CPU.
constexpr int kWorkersPerCpu = 8;
constexpr int kMaxWorkers = 64;
// Entries handed out ahead of the one being applied, per worker: enough that a slow file
// does not leave the other workers idle, and that the workers do not run dry of small files
// while the calling thread waits for a CPU to apply results on; few enough that memory does
// not grow with the list.
constexpr int kWindowPerWorker = 32;
// Jobs the calling thread lets the workers finish before it is woken.
constexpr int64_t kWakeBatch = 64;
// A run starts one worker per CPU, which a warm page cache keeps busy; when the CPUs are used
// less than this (in CPUs, of those the workers could use) over kGrowthLook, the workers wait
// for the disk, and more are started.
constexpr double kBusyEnough = 0.75;
constexpr std::chrono::milliseconds kGrowthLook(5);

// Set by tests; the program keeps the defaults.
THasher gRunHasher;
int gRunWorkers = -1;
int gStartableWorkers = -1;

TFileResult DefaultHash(const std::string& path, THashProgress& progress) {
    return HashEntryFile(path, progress);
}

THasher CurrentHasher() {
    return gRunHasher ? gRunHasher : THasher(&DefaultHash);
}

int CpusAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(CPU_COUNT(&set), 1);
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

bool NeedsFile(TRunKind kind, const TVerItem& item) {
    return kind == TRunKind::Calc ? item.CalcNeedsFile() : item.CheckNeedsFile();
}

// ---- Where the result of one entry comes from ---------------------------------------------

// One entry handed to the workers: filled on the calling thread before it is published,
// hashed by one worker, read back on the calling thread once Done is seen. Each on cache lines
// of its own: neighbouring jobs are written by different workers at once.
struct alignas(64) TJob {
    std::string Path;
    bool NeedsHash = false;
    std::atomic<bool> Done{false};
    std::atomic<uint64_t> BytesDone{0};
    std::atomic<int64_t> SizeOf{-1};
    TFileResult Result;
    std::exception_ptr Error;
};

// The workers' progress: kept in the job for the calling thread, stopped by a cancel.
class TJobProgress final : public THashProgress {
  public:
    TJobProgress(TJob& job, const std::atomic<bool>& cancelled) : Job(job), Cancelled(cancelled) {}
    void Start(int64_t sizeOf) override { Job.SizeOf.store(sizeOf, std::memory_order_relaxed); }
    bool Report(uint64_t bytesDone) override {
        Job.BytesDone.store(bytesDone, std::memory_order_relaxed);
        return Cancelled.load(std::memory_order_relaxed);
    }

  private:
    TJob& Job;
    const std::atomic<bool>& Cancelled;
};

// A ring of jobs and the threads that work it. Thousands of small files pass through it per
// second, so nobody sleeps or wakes anybody while there is work: workers claim jobs with an
// atomic counter and sleep only when the ring is empty, the calling thread hands out jobs in
// batches and is woken only for the job it waits for. Destroying the pool cancels what is in
// flight and joins every thread, on every way out of a run.
class TWorkerPool {
  public:
    // A pool of up to `workers` threads that starts `started` of them. A thread the system
    // refuses (a process or thread limit) ends the start: the run goes on with those started,
    // possibly none (Workers() tells), and no more are started later.
    TWorkerPool(int workers, int started, THasher hasher)
        : Ring(static_cast<size_t>(workers * kWindowPerWorker)), Hasher(std::move(hasher)),
          Limit(workers), Cpus(CpusAvailable()) {
        Threads.reserve(static_cast<size_t>(workers));
        StartWorkers(std::min(started, workers));
        LastLook = TClock::now();
        LastCpu = ProcessCpuTime();
    }
    ~TWorkerPool() {
        Cancel();
        for (std::thread& thread : Threads) {
            thread.join();
        }
    }
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int Workers() const { return static_cast<int>(Threads.size()); }

    TJob& Job(int64_t ordinal) { return Ring[static_cast<size_t>(ordinal) % Ring.size()]; }

    // Before the calling thread takes job `ordinal`: when a quarter of the ring is free, hands
    // out jobs up to a full ring (but not past `count`). `fill` sets a job's Path and NeedsHash;
    // the slots reused are those of entries already applied.
    template <class Fill> void Refill(int64_t ordinal, int64_t count, Fill fill) {
        const auto window = static_cast<int64_t>(Ring.size());
        const int64_t submitted = Submitted.load(std::memory_order_relaxed);
        const int64_t end = std::min(count, ordinal + window);
        if (submitted >= end || submitted - ordinal > window - window / 4) {
            return;
        }
        for (int64_t next = submitted; next < end; ++next) {
            TJob& job = Job(next);
            job.Result = {};
            job.Error = nullptr;
            job.BytesDone.store(0, std::memory_order_relaxed);
            job.SizeOf.store(-1, std::memory_order_relaxed);
            fill(next, job);
            // Also a job without a file is marked done by a worker: a slot is reused only once
            // the worker that claimed its last job is through with it.
            job.Done.store(false, std::memory_order_relaxed);
        }
        Submitted.store(end, std::memory_order_release);
        Signal.fetch_add(1, std::memory_order_release);
        Signal.notify_all();
    }

    // Waits up to `timeout` for job `ordinal`; true once it is done (its result is then
    // visible). The calling thread is much faster than the workers, so it would catch up with
    // them at every entry: it sleeps until a batch of jobs is done instead of one, so that it
    // is woken once per batch. `last` is the run's last job.
    bool WaitFor(int64_t ordinal, int64_t last, std::chrono::milliseconds timeout) {
        TJob& job = Job(ordinal);
        if (job.Done.load()) {
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(Mutex);
        // Only a job handed out can be waited for.
        const int64_t batch = std::min(kWakeBatch, static_cast<int64_t>(Ring.size()) / 8);
        int64_t wakeAt = std::min({ordinal + batch, last, Submitted.load() - 1});
        for (;;) {
            // Waiting is set before Done is read, and a worker sets Done before it reads
            // Waiting, so one of the two always sees the other.
            Waiting.store(wakeAt);
            if (job.Done.load()) {
                break;
            }
            if (Job(wakeAt).Done.load()) {
                wakeAt = ordinal; // the batch is through but this job is not: wait for it alone
                continue;
            }
            if (JobDone.wait_until(lock, deadline) == std::cv_status::timeout) {
                break;
            }
        }
        Waiting.store(-1);
        return job.Done.load();
    }

    // Asked by the calling thread now and then: while the workers started leave the CPUs idle,
    // they wait for the disk, which then needs more reads in flight, so as many again are
    // started (up to the pool's size). Workers that keep the CPUs busy are enough: more of
    // them only make the system's work per file dearer.
    void GrowWhileWaiting() {
        if (Workers() >= Limit || Workers() == 0) {
            return;
        }
        const TClock::time_point now = TClock::now();
        const std::chrono::duration<double> wall = now - LastLook;
        if (wall < kGrowthLook) {
            return;
        }
        const std::chrono::nanoseconds cpu = ProcessCpuTime();
        const double busy = std::chrono::duration<double>(cpu - LastCpu).count() / wall.count();
        if (busy < kBusyEnough * std::min(Workers(), Cpus)) {
            StartWorkers(std::min(Workers() * 2, Limit) - Workers());
        }
        LastLook = now;
        LastCpu = cpu;
    }

    void Cancel() {
        CancelFlag.store(true);
        Signal.fetch_add(1, std::memory_order_release);
        Signal.notify_all();
    }

  private:
    void StartWorkers(int count) {
        try {
            for (int i = 0; i < count; ++i) {
                StartWorker();
            }
        } catch (const std::system_error&) {
            // Those started already wait for work; the ring's window stays as it was sized.
            Limit = Workers();
        }
    }

    static std::chrono::nanoseconds ProcessCpuTime() {
        timespec time{};
        (void)clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }

    void StartWorker() {
        if (gStartableWorkers >= 0 && Workers() >= gStartableWorkers) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread limit");
        }
        Threads.emplace_back([this] { WorkLoop(); });
    }

    void WorkLoop() {
        for (;;) {
            const unsigned signal = Signal.load(std::memory_order_acquire);
            if (CancelFlag.load()) {
                return;
            }
            int64_t taken = Taken.load(std::memory_order_relaxed);
            if (taken >= Submitted.load(std::memory_order_acquire)) {
                Signal.wait(signal, std::memory_order_acquire);
                continue;
            }
            if (!Taken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel)) {
                continue;
            }
            TJob& job = Job(taken);
            if (job.NeedsHash) {
                Hash(job);
            }
            job.Done.store(true);
            const int64_t waiting = Waiting.load();
            if (waiting >= 0 && taken >= waiting) {
                const std::lock_guard lock(Mutex);
                JobDone.notify_one();
            }
        }
    }

    void Hash(TJob& job) {
        try {
            TJobProgress progress(job, CancelFlag);
            job.Result = Hasher(job.Path, progress);
        } catch (...) {
            job.Error = std::current_exception();
        }
    }

    std::vector<TJob> Ring;
    THasher Hasher;
    std::atomic<int64_t> Submitted{0}; // jobs handed out
    std::atomic<int64_t> Taken{0};     // jobs a worker has claimed
    std::atomic<unsigned> Signal{0};   // changes when jobs are handed out or cancelled
    std::atomic<bool> CancelFlag{false};
    // The calling thread sleeps only here, and is woken only for the job it waits for.
    std::mutex Mutex;
    std::condition_variable JobDone;
    std::atomic<int64_t> Waiting{-1};
    std::vector<std::thread> Threads;
    int Limit;      // workers the pool may have
    const int Cpus; // the process may run on
    // The process's CPU time when the calling thread last looked whether to start more.
    TClock::time_point LastLook;
    std::chrono::nanoseconds LastCpu{0};
};

// Progress of a file hashed on the calling thread: the observer turns from inside the hash.
// An exception from the observer cannot cross the hashing library: it is kept and passed on
// once the library has returned.
class TInlineProgress final : public THashProgress {
  public:
    explicit TInlineProgress(TRunObserver& observer) : Observer(observer) {}
    void Start(int64_t sizeOf) override { SizeOf = sizeOf; }
    bool Report(uint64_t bytesDone) override {
        try {
            Observer.EntryProgress(bytesDone, SizeOf);
            if (TClock::now() - LastTurn < kTurnInterval) {
                return false;
            }
            LastTurn = TClock::now();
            Observer.Turn();
            return Observer.StopRequested();
        } catch (...) {
            Failure = std::current_exception();
            return true;
        }
    }
    void RethrowFailure() const {
        if (Failure) {
            std::rethrow_exception(Failure);
        }
    }

  private:
    TRunObserver& Observer;
    int64_t SizeOf = -1;
    TClock::time_point LastTurn = TClock::now();
    std::exception_ptr Failure;
};

// The run over the entries, the same whether the files are hashed by workers or inline.
class TRun {
  public:
    TRun(TVerItemList& list, const TRunRequest& request, TRunObserver& observer)
        : List(list), Request(request), Observer(observer), Hasher(CurrentHasher()),
          Count(request.Rows ? static_cast<int>(request.Rows->size()) : list.Count()) {
        if (RunWorkers() > 0 && Count > 0) {
            // The program's own number of workers grows from one per CPU as the disk needs
            // (GrowWhileWaiting); a number set for the run starts at once.
            const int started = gRunWorkers < 0 ? CpusAvailable() : RunWorkers();
            Pool.emplace(RunWorkers(), started, Hasher);
            // Not one worker could be started: the calling thread hashes every file itself.
            if (Pool->Workers() == 0) {
                Pool.reset();
            }
        }
    }

    TRunResult Entries() {
        TRunResult result;
        for (int ordinal = 0; ordinal < Count; ++ordinal) {
            Observer.Turn();
            if (Observer.StopRequested()) {
                result.Stopped = true;
                break;
            }
            const int index = IndexOf(ordinal);
            Observer.EntryStarting(ordinal, index);
            const std::optional<TFileResult> file = Pool ? FromWorkers(ordinal) : Inline(index);
            if (!file) {
                result.Stopped = true;
                break;
            }
            Observer.EntryFile(index, *file);
            const bool failed = Apply(List.Items(index), *file);
            ++result.Processed;
            if (failed) {
                ++result.Errors;
            }
            Observer.EntryDone(ordinal, index, failed);
        }
        // Nothing more is hashed: the list's own hash needs no workers.
        Pool.reset();
        Observer.EntriesEnded();
        return result;
    }

    void ListHash(TRunResult& result) {
        const bool calc = Request.Kind == TRunKind::Calc;
        if (calc) {
            List.Version = kQueltVersion;
        }
        THashValue hash{};
        // Its turns are the run's: paced by the observer, not the events of every entry.
        const TStatus status = List.GetHash(hash, [this] { Observer.Turn(); });
        const bool computed = status.Ok();
        result.ListHashError = status.Text();
        if (calc && computed) {
            List.ListHash = hash;
            List.ListHashCalculated = true;
        }
        Observer.ListHashDone(computed, hash);
    }

  private:
    int IndexOf(int ordinal) const {
        return Request.Rows ? (*Request.Rows)[static_cast<size_t>(ordinal)] : ordinal;
    }

    // Applies a result as Calc or Check would, and counts it into the list's counters.
    bool Apply(TVerItem& item, const TFileResult& file) {
        bool failed = false;
        if (Request.Kind == TRunKind::Calc) {
            item.ApplyCalc(file);
            failed = !item.CalcMessage.empty();
        } else {
            failed = !item.ApplyCheck(file);
            ++List.CheckedCount;
        }
        if (failed) {
            ++List.ErrorCount;
        }
        return failed;
    }

    std::optional<TFileResult> Inline(int index) {
        const TVerItem& item = List.Items(index);
        if (!NeedsFile(Request.Kind, item)) {
            return TFileResult{};
        }
        TInlineProgress progress(Observer);
        TFileResult file = Hasher(item.ResolvePath(List.BaseDir), progress);
        progress.RethrowFailure();
        if (file.Outcome == TFileResult::TOutcome::Stopped) {
            return std::nullopt;
        }
        return file;
    }

    std::optional<TFileResult> FromWorkers(int ordinal) {
        Pool->Refill(ordinal, Count, [this](int64_t next, TJob& job) {
            const TVerItem& item = List.Items(IndexOf(static_cast<int>(next)));
            job.NeedsHash = NeedsFile(Request.Kind, item);
            // Into the slot's own string: its room is reused from one entry to the next.
            if (job.NeedsHash) {
                item.ResolvePathInto(List.BaseDir, job.Path);
            } else {
                job.Path.clear();
            }
        });
        TJob& job = Pool->Job(ordinal);
        if (!job.Done.load(std::memory_order_relaxed)) {
            Pool->GrowWhileWaiting();
        }
        while (!Pool->WaitFor(ordinal, Count - 1, kTurnInterval)) {
            Pool->GrowWhileWaiting();
            Observer.EntryProgress(job.BytesDone.load(std::memory_order_relaxed),
                                   job.SizeOf.load(std::memory_order_relaxed));
            Observer.Turn();
            // A hash that completed meanwhile is applied: only one cut short is dropped.
            if (Observer.StopRequested() && !job.Done.load()) {
                Pool->Cancel();
                return std::nullopt;
            }
        }
        if (job.Error) {
            std::rethrow_exception(job.Error);
        }
        if (job.Result.Outcome == TFileResult::TOutcome::Stopped) {
            return std::nullopt;
        }
        return job.Result;
    }

    TVerItemList& List;
    const TRunRequest& Request;
    TRunObserver& Observer;
    THasher Hasher;
    const int Count;
    std::optional<TWorkerPool> Pool;
};

} // namespace

TRunResult RunEntries(TVerItemList& list, const TRunRequest& request, TRunObserver& observer) {
    TRun run(list, request, observer);
    TRunResult result = run.Entries();
    if (request.ListHash) {
        run.ListHash(result);
    }
    return result;
}

void SetRunHasher(THasher hasher) {
    gRunHasher = std::move(hasher);
}

void SetRunWorkers(int workers) {
    gRunWorkers = workers;
}

void SetStartableRunWorkers(int workers) {
    gStartableWorkers = workers;
}

int RunWorkers() {
    return gRunWorkers < 0 ? DefaultRunWorkers() : gRunWorkers;
}

int DefaultRunWorkers() {
    return std::min(CpusAvailable() * kWorkersPerCpu, kMaxWorkers);
}

std::chrono::milliseconds RunTurnInterval() {
    return kTurnInterval;
}
