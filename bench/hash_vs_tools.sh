#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Times the hashing library (through bench_hash) against sha256sum and
# openssl dgst -sha256 on the same data: one large file and many small files.
# Every tool hashes all files of a set in one process; the data is read once before
# timing so that all of them read from the page cache. The best of RUNS runs counts.
#
# Usage: bench/hash_vs_tools.sh [path/to/bench_hash]
# Environment: BIG_MIB (default 1024), SMALL_COUNT (10000), SMALL_BYTES (4096), RUNS (3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bench/bench_hash}
big_mib=${BIG_MIB:-1024}
small_count=${SMALL_COUNT:-10000}
small_bytes=${SMALL_BYTES:-4096}
runs=${RUNS:-3}

[ -x "$bench" ] || { echo "bench_hash not found at $bench (build the bench_hash target)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hash_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "preparing: one file of $big_mib MiB, $small_count files of $small_bytes bytes"
head -c "$((big_mib * 1024 * 1024))" /dev/urandom > "$work/big.bin"
mkdir "$work/small"
head -c "$((small_count * small_bytes))" /dev/urandom > "$work/blob"
(cd "$work/small" && split -b "$small_bytes" -a 6 -d ../blob f)
rm "$work/blob"
small_files=("$work"/small/*)
[ "${#small_files[@]}" -eq "$small_count" ] || { echo "made ${#small_files[@]} files" >&2; exit 1; }

# The library's values must be exactly those of sha256sum.
for set in big small; do
    if [ "$set" = big ]; then files=("$work/big.bin"); else files=("${small_files[@]}"); fi
    if ! cmp -s <("$bench" "${files[@]}") <(sha256sum -- "${files[@]}"); then
        echo "bench_hash and sha256sum disagree on the $set set" >&2
        exit 1
    fi
done
echo "values agree with sha256sum"

# Best wall time in seconds of "$@" over $runs runs, output discarded.
best_time() {
    local best="" start end t i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" > /dev/null
        end=$(date +%s%N)
        t=$((end - start))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

report() {
    local name=$1 mib=$2
    shift 2
    local q s o
    q=$(best_time "$bench" "$@")
    s=$(best_time sha256sum -- "$@")
    o=$(best_time openssl dgst -sha256 "$@")
    printf '\n%s\n' "$name"
    awk -v q="$q" -v s="$s" -v o="$o" -v mib="$mib" 'BEGIN {
        printf "  %-22s %8.3f s  %8.1f MiB/s\n", "bench_hash (HashFile)", q, mib / q
        printf "  %-22s %8.3f s  %8.1f MiB/s\n", "sha256sum", s, mib / s
        printf "  %-22s %8.3f s  %8.1f MiB/s\n", "openssl dgst -sha256", o, mib / o
        printf "  time ratio HashFile/sha256sum = %.2f, HashFile/openssl = %.2f\n", q / s, q / o
    }'
}

cat "$work/big.bin" "${small_files[@]}" > /dev/null
report "one file of $big_mib MiB" "$big_mib" "$work/big.bin"
report "$small_count files of $small_bytes bytes" \
    "$(awk -v n="$small_count" -v b="$small_bytes" 'BEGIN { print n * b / 1048576 }')" \
    "${small_files[@]}"
