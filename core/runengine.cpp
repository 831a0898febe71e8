#include "core/runengine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

// Well under the 50 ms within which the window must see its events again.
constexpr std::chrono::milliseconds kTurnInterval(20);
// Reads in flight per CPU: a cold page cache needs many at once, a warm one is CPU-bound
// and loses nothing to threads that wait for their turn on a CPU.
constexpr int kWorkersPerCpu = 4;
constexpr int kMaxWorkers = 64;
// Entries handed out ahead of the one being applied, per worker: enough that a slow file
// does not leave the other workers idle, few enough that memory does not grow with the list.
constexpr int kWindowPerWorker = 8;

THasher& runHasher() {
    static THasher hasher;
    return hasher;
}

int& runWorkers() {
    static int workers = -1;
    return workers;
}

TFileResult DefaultHash(const std::string& path, THashProgress& progress) {
    return HashFileOf(path, progress);
}

THasher CurrentHasher() {
    return runHasher() ? runHasher() : THasher(&DefaultHash);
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

// One entry handed to the workers: filled on the calling thread, hashed by one worker, read
// back on the calling thread once Done is seen under the pool's lock.
struct TJob {
    std::string Path;
    bool NeedsHash = false;
    bool Done = false; // guarded by the pool's mutex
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

// A ring of jobs and the threads that work it. Destroying the pool cancels what is in flight
// and joins every thread, on every way out of a run.
class TWorkerPool {
  public:
    TWorkerPool(int workers, THasher hasher)
        : Ring(static_cast<size_t>(workers * kWindowPerWorker)), Hasher(std::move(hasher)) {
        Threads.reserve(static_cast<size_t>(workers));
        for (int i = 0; i < workers; ++i) {
            Threads.emplace_back([this] { WorkLoop(); });
        }
    }
    ~TWorkerPool() {
        Cancel();
        for (std::thread& thread : Threads) {
            thread.join();
        }
    }
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int64_t Window() const { return static_cast<int64_t>(Ring.size()); }
    TJob& Job(int64_t ordinal) { return Ring[static_cast<size_t>(ordinal) % Ring.size()]; }

    // Hands out jobs up to (not including) `end`; `fill` sets a job's path and NeedsHash.
    // The slots reused are those of entries already applied.
    template <class Fill> void SubmitUpTo(int64_t end, Fill fill) {
        int64_t added = 0;
        {
            const std::lock_guard lock(Mutex);
            if (end <= Submitted) {
                return;
            }
            added = end - Submitted;
            for (; Submitted < end; ++Submitted) {
                TJob& job = Job(Submitted);
                job.Result = {};
                job.Error = nullptr;
                job.BytesDone.store(0, std::memory_order_relaxed);
                job.SizeOf.store(-1, std::memory_order_relaxed);
                fill(Submitted, job);
                job.Done = !job.NeedsHash;
            }
        }
        // One new job wakes one worker: waking all for it would cost a switch per worker.
        if (added == 1) {
            WorkReady.notify_one();
        } else {
            WorkReady.notify_all();
        }
    }

    // Waits up to `timeout` for the job; true once it is done.
    bool WaitFor(int64_t ordinal, std::chrono::milliseconds timeout) {
        std::unique_lock lock(Mutex);
        TJob& job = Job(ordinal);
        return JobDone.wait_for(lock, timeout, [&job] { return job.Done; });
    }

    void Cancel() {
        {
            const std::lock_guard lock(Mutex);
            Cancelled = true;
        }
        CancelFlag.store(true, std::memory_order_relaxed);
        WorkReady.notify_all();
    }

  private:
    void WorkLoop() {
        std::unique_lock lock(Mutex);
        for (;;) {
            WorkReady.wait(lock, [this] { return Cancelled || Taken < Submitted; });
            if (Cancelled) {
                return;
            }
            TJob& job = Job(Taken++);
            if (job.NeedsHash) {
                lock.unlock();
                Hash(job);
                lock.lock();
                job.Done = true;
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
    std::mutex Mutex;
    std::condition_variable WorkReady;
    std::condition_variable JobDone;
    int64_t Submitted = 0; // jobs handed out
    int64_t Taken = 0;     // jobs a worker has begun
    bool Cancelled = false;
    std::atomic<bool> CancelFlag{false};
    std::vector<std::thread> Threads;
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
            Pool.emplace(RunWorkers(), Hasher);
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

    void ListHash() {
        THashValue hash{};
        bool computed = false;
        if (Request.Kind == TRunKind::Calc) {
            List.Version = kListVersion;
            computed = List.GetHash(hash);
            if (computed) {
                List.ListHash = hash;
                List.ListHashCalculated = true;
            }
        } else {
            computed = List.GetHash(hash);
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
        Pool->SubmitUpTo(std::min<int64_t>(Count, ordinal + Pool->Window()),
                         [this](int64_t next, TJob& job) {
                             const TVerItem& item = List.Items(IndexOf(static_cast<int>(next)));
                             job.NeedsHash = NeedsFile(Request.Kind, item);
                             job.Path = job.NeedsHash ? item.ResolvePath(List.BaseDir) : "";
                         });
        TJob& job = Pool->Job(ordinal);
        while (!Pool->WaitFor(ordinal, kTurnInterval)) {
            Observer.EntryProgress(job.BytesDone.load(std::memory_order_relaxed),
                                   job.SizeOf.load(std::memory_order_relaxed));
            Observer.Turn();
            // A hash that completed meanwhile is applied: only one cut short is dropped.
            if (Observer.StopRequested() && !Pool->WaitFor(ordinal, std::chrono::milliseconds(0))) {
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
    const TRunResult result = run.Entries();
    if (request.ListHash) {
        run.ListHash();
    }
    return result;
}

void SetRunHasher(THasher hasher) {
    runHasher() = std::move(hasher);
}

void SetRunWorkers(int workers) {
    runWorkers() = workers;
}

int RunWorkers() {
    return runWorkers() < 0 ? DefaultRunWorkers() : runWorkers();
}

int DefaultRunWorkers() {
    return std::min(CpusAvailable() * kWorkersPerCpu, kMaxWorkers);
}

std::chrono::milliseconds RunTurnInterval() {
    return kTurnInterval;
}
