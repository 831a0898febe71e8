// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// bench_check: the core of an unattended check with no window and no Qt: reads a verification
// file and checks it with RunCheck, reporting to an observer that does nothing, as the headless
// check does before it formats its summary. Prints the seconds the reading and the check took
// and whether the list passed. With --plain it only hashes the list's files through the hashing
// library on as many threads as there are CPUs (names converted beforehand): the floor that the
// program's own work per entry adds to. bench/engine_vs_tools.sh times both against the
// system's tools. Not a test.
// --workers sets the run's worker threads (default: the program's).
//   bench_check [--plain | --workers N] <list.vrf>
#include "core/check.h"
#include "core/verlist.h"
#include "hash/hash.h"
#include "util/cp1251.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Does nothing but note when the entries ended and when the list's own hash was done.
class TQuietObserver final : public TCheckObserver {
  public:
    void EntriesEnded() override { Entries = TClock::now(); }
    void ListHashDone(bool, const THashValue&) override { ListHash = TClock::now(); }

    TClock::time_point Entries;
    TClock::time_point ListHash;
};

int Check(const std::string& vrf) {
    const auto start = TClock::now();
    TVerItemList list("./");
    if (const TStatus status = list.Read(vrf); !status.Ok()) {
        std::fprintf(stderr, "bench_check: the list cannot be read\n");
        return 2;
    }
    const double read = SecondsSince(start);
    TQuietObserver observer;
    const TCheckReport report = RunCheck(list, TCheckOptions{}, observer);
    const double total = SecondsSince(start);
    const double listHash =
        std::chrono::duration<double>(observer.ListHash - observer.Entries).count();
    std::printf("entries %d  read %.3f s  check %.3f s (list hash %.3f s)  total %.3f s  %s\n",
                list.Count(), read, total - read, listHash, total,
                report.Passed() ? "passed" : "failed");
    return report.Passed() ? 0 : 1;
}

int Plain(const std::string& vrf) {
    TVerItemList list("./");
    if (const TStatus status = list.Read(vrf); !status.Ok()) {
        std::fprintf(stderr, "bench_check: the list cannot be read\n");
        return 2;
    }
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        paths.push_back(Cp1251ToUtf8(list.Items(i).FileName));
    }
    const auto start = TClock::now();
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    const auto work = [&] {
        uint8_t hash[32];
        for (size_t i = next++; i < paths.size(); i = next++) {
            if (HashFile(paths[i].c_str(), hash) != HASH_OK) {
                ++failed;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(std::thread::hardware_concurrency(), 1u); ++i) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("entries %zu  hashed in %.3f s  failed %d\n", paths.size(), SecondsSince(start),
                failed.load());
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--plain") {
        return Plain(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "--workers") {
        SetRunWorkers(std::atoi(argv[2]));
        return Check(argv[3]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_check [--plain | --workers N] <list.vrf>\n");
        return 2;
    }
    return Check(argv[1]);
}
