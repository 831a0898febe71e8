// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Times the search for new files against the check of the same list, in one process on the
// same warm page cache: the core check of every entry and of the list itself (RunCheck, which
// hashes the files on the run engine's worker threads) and FindNewFiles, interleaved, and
// prints the medians and their ratio. Exit code 1 when the check fails, when the search does
// not find the expected number of new files, or when the ratio passes the bar.
//
// Usage: bench_newfiles <list.vrf> <runs> <expected new files> [bar, default 0.5]
#include "core/newfiles.h"
#include "core/verlist.h"
#include "tests/util/run_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TQuietObserver : public TNewFilesObserver {};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <list.vrf> <runs> <expected new files> [bar]\n", argv[0]);
        return 2;
    }
    const std::string vrf = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const size_t expected = static_cast<size_t>(std::atol(argv[3]));
    const double bar = argc > 4 ? std::atof(argv[4]) : 0.5;

    TVerItemList list("/");
    if (!list.Read(vrf)) {
        std::fprintf(stderr, "cannot read %s\n", vrf.c_str());
        return 2;
    }
    TQuietObserver observer;
    TNewFilesResult found;
    bool passed = CheckWholeList(list).Passed(); // warms the page cache
    std::vector<double> check;
    std::vector<double> search;
    for (int run = 0; run < runs; ++run) {
        check.push_back(Seconds([&] { passed = CheckWholeList(list).Passed() && passed; }));
        search.push_back(Seconds([&] { found = FindNewFiles(list, {vrf}, observer); }));
    }
    const double checkMedian = Median(check);
    const double searchMedian = Median(search);
    const double ratio = searchMedian / checkMedian;
    std::printf("%d entries, median of %d interleaved runs: check %.4f s, new files %.4f s "
                "(%zu found, %zu unrepresentable)\n",
                list.Count(), runs, checkMedian, searchMedian, found.Files.size(),
                found.Unrepresentable.size());
    std::printf("new files / check: %.4f (bar %.2f)\n", ratio, bar);
    if (!passed) {
        std::fprintf(stderr, "the check failed\n");
        return 1;
    }
    if (found.Files.size() != expected || found.Stopped) {
        std::fprintf(stderr, "expected %zu new files\n", expected);
        return 1;
    }
    return ratio <= bar ? 0 : 1;
}
