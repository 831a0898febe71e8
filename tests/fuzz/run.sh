#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Builds the fuzz target for reading verification files with clang in build-fuzz and runs it
# for the given number of seconds. Exits non-zero when the fuzzer finds a failure.
# usage: tests/fuzz/run.sh <seconds>
set -eu
seconds=${1:?usage: tests/fuzz/run.sh <seconds>}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
cd "$root"

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ scripts/build-lock cmake -S . -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELT_BUILD_FUZZ=ON \
        -DQUELT_BUILD_TESTS=OFF -DQUELT_BUILD_BENCH=OFF
fi
scripts/build-lock cmake --build "$build" --target vrf_read_fuzzer

# New inputs go to the first directory, so the seeds in the source tree stay as they are.
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
exec "$build/bin/vrf_read_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/tests/fuzz/vrf.dict" -artifact_prefix="$build/fuzz-artifacts/" \
    "$build/fuzz-corpus" "$root/tests/fuzz/corpus"
