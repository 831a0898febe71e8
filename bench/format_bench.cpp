// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Times reading, writing and hashing verification lists of two sizes and prints, for each
// operation, the best of several runs and the ratio of the larger size to the smaller.
// Reading and writing twice as many entries should take about twice as long; a ratio above
// kMaxRatio points to work that grows faster than the list. Exit code 1 when one does.
#include "core/verlist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSmall = 100000;
constexpr int kLarge = 200000;
constexpr double kMaxRatio = 2.3;

// Entries need not exist on disk: only the list's own file is read, written and hashed.
std::unique_ptr<TVerItemList> MakeList(const std::string& dir, int count) {
    auto list = std::make_unique<TVerItemList>(dir + "/");
    list->Description = "bench";
    std::mt19937 random(42);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = "./d/f" + std::to_string(i);
        item->Calculated = true;
        for (uint8_t& byte : item->Hash) {
            byte = static_cast<uint8_t>(random());
        }
        list->AddItem(std::move(item));
    }
    return list;
}

// The best of `runs` timings of `work`, in milliseconds.
double BestMs(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

struct Timings {
    double write = 0;
    double read = 0;
    double hashNew = 0;
    double hashOld = 0;
};

Timings Measure(const std::string& dir, int count, int runs) {
    Timings t;
    auto list = MakeList(dir, count);
    const std::string file = dir + "/list" + std::to_string(count) + ".vrf";
    t.write = BestMs(runs, [&] { Require(list->Write(file).Ok(), "Write"); });
    t.read = BestMs(runs, [&] {
        TVerItemList fresh(dir + "/");
        Require(fresh.Read(file).Ok() && fresh.Count() == count, "Read");
    });
    THashValue hash{};
    t.hashNew = BestMs(runs, [&] { Require(list->GetHash(hash).Ok(), "GetHash"); });
    list->NewFormat = false;
    t.hashOld = BestMs(runs, [&] { Require(list->GetHash(hash).Ok(), "GetHash (old format)"); });
    std::filesystem::remove(file);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quelt-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string dir = pattern;
    try {
        const Timings small = Measure(dir, kSmall, runs);
        const Timings large = Measure(dir, kLarge, runs);
        std::filesystem::remove_all(dir);

        std::printf("best of %d runs, milliseconds\n", runs);
        std::printf("%-22s %12s %12s %8s\n", "operation", "100000", "200000", "ratio");
        bool withinBar = true;
        const auto row = [&](const char* name, double a, double b) {
            const double ratio = b / a;
            withinBar = withinBar && ratio <= kMaxRatio;
            std::printf("%-22s %12.1f %12.1f %8.2f%s\n", name, a, b, ratio,
                        ratio <= kMaxRatio ? "" : "  over the bar");
        };
        row("Write", small.write, large.write);
        row("Read", small.read, large.read);
        row("GetHash", small.hashNew, large.hashNew);
        row("GetHash (old format)", small.hashOld, large.hashOld);
        std::printf("bar: ratio <= %.1f\n", kMaxRatio);
        return withinBar ? 0 : 1;
    } catch (const std::exception& e) {
        std::filesystem::remove_all(dir);
        std::fprintf(stderr, "bench_format: %s\n", e.what());
        return 2;
    }
}
