#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Times the unattended check of the real program (headless `quelt /f<list> /v /e /c`) side by
# side with the tools a user would otherwise run, as ratios of medians of interleaved runs:
#   1. 20,000 files of 4 KiB, warm page cache: against `sha256sum -c` and `b3sum -c`;
#   1b. 200,000 files of 1 KiB, warm page cache: against `sha256sum -c`;
#   2. one file of 1 GiB, warm: against `openssl dgst -sha256`;
#   3. the 20,000 files with the page cache dropped before every run of either command
#      (needs root; skipped otherwise);
#   4. 8 files of 128 MiB: the program on two CPUs against the program on one (`taskset`);
#   5. peak memory (`/usr/bin/time -v`) of the check of the 20,000 files, and of a baseline
#      program's when BASELINE names one.
# In cases 1 and 1b the core of the check alone (bench_check: reading the list and RunCheck,
# no window and no Qt, as the headless check runs) is timed beside the program when it is built
# next to it, and so is a plain loop that only hashes the same files on every CPU
# (bench_check --plain): the floor the program's own work per entry adds to.
#
# Usage: bench/engine_vs_tools.sh [path/to/quelt]
# Environment: RUNS (5), SMALL_COUNT (20000), SMALL_BYTES (4096), TINY_COUNT (200000),
#              TINY_BYTES (1024), BIG_MIB (1024),
#              PAR_COUNT (8), PAR_MIB (128), COLD (1 when root, else 0),
#              BASELINE (another quelt to compare peak memory with),
#              CORE (bench_check; default: build/bench/bench_check beside the program's build),
#              WORK_DIR (default: a fresh directory under $TMPDIR, removed afterwards).
# Bars: small <= 0.30 x sha256sum -c and <= 1.0 x b3sum -c; tiny <= 0.40 x sha256sum -c;
#       large <= 1.0 x openssl;
#       cold <= 0.35 x sha256sum -c; two CPUs <= 0.60 x one CPU.
set -euo pipefail

quelt=${1:-$(dirname "$0")/../build/bin/quelt}
: "${RUNS:=5}" "${SMALL_COUNT:=20000}" "${SMALL_BYTES:=4096}" "${BIG_MIB:=1024}"
: "${TINY_COUNT:=200000}" "${TINY_BYTES:=1024}"
: "${CORE:=$(dirname "$quelt")/../bench/bench_check}"
: "${PAR_COUNT:=8}" "${PAR_MIB:=128}"
: "${COLD:=$([ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ] && echo 1 || echo 0)}"

[ -x "$quelt" ] || { echo "quelt not found at $quelt (build the quelt target)" >&2; exit 2; }
for tool in sha256sum b3sum openssl taskset /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (apt-get install b3sum time)" >&2; exit 2; }
done

# shellcheck source=bench/work_dir.sh
source "$(dirname "$0")/work_dir.sh" engine_bench

# The program as a scheduled job starts it: no display of any kind.
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quelt" "$@"
}

random_file() { # path MiB
    [ -f "$1" ] || head -c "$(($2 * 1024 * 1024))" /dev/urandom > "$1"
}

echo "preparing: $SMALL_COUNT files of $SMALL_BYTES bytes, $TINY_COUNT of $TINY_BYTES bytes," \
     "one of $BIG_MIB MiB, $PAR_COUNT of $PAR_MIB MiB"
split_files() { # folder count bytes
    if [ ! -d "$work/$1" ]; then
        mkdir "$work/$1"
        head -c "$(($2 * $3))" /dev/urandom | (cd "$work/$1" && split -b "$3" -a 6 -d - f)
    fi
}
split_files small "$SMALL_COUNT" "$SMALL_BYTES"
split_files tiny "$TINY_COUNT" "$TINY_BYTES"
random_file "$work/big.bin" "$BIG_MIB"
mkdir -p "$work/par"
for i in $(seq 1 "$PAR_COUNT"); do random_file "$work/par/p$i.bin" "$PAR_MIB"; done

# Import lists (a description line, then the names), made into verification files by the
# program itself; the other tools get their own lists of the same files.
{ echo "small files"; find "$work/small" -type f | sort; } > "$work/small.txt"
{ echo "tiny files"; find "$work/tiny" -type f | sort; } > "$work/tiny.txt"
{ echo "large file"; echo "$work/big.bin"; } > "$work/big.txt"
{ echo "parallel files"; find "$work/par" -type f | sort; } > "$work/par.txt"
for set in small tiny big par; do
    headless "/i$work/$set.txt" /c
    headless "/f$work/$set.txt.vrf" /v /e /c # must pass before it is timed
done
(cd "$work/small" && sha256sum f* > ../small.sums && b3sum f* > ../small.b3)
(cd "$work/tiny" && find . -type f | sort | xargs sha256sum > ../tiny.sums)
echo "lists built; the program passes every set"

drop_caches() { sync; echo 3 > /proc/sys/vm/drop_caches; }

# Wall time of one run in seconds, output discarded; the command must succeed.
wall() {
    local start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs each named command once per round, in turn, for $RUNS rounds; prints the medians.
# Arguments: a "prepare" command run before every single run, then name=command pairs.
declare -A median_of
interleave() {
    local prepare=$1; shift
    local -A times=()
    local round name
    for round in $(seq 1 "$RUNS"); do
        for pair in "$@"; do
            name=${pair%%=*}
            $prepare
            times[$name]+="$(wall bash -c "${pair#*=}") "
        done
    done
    for pair in "$@"; do
        name=${pair%%=*}
        median_of[$name]=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
    done
}

ratio() { echo "scale=3; $1 / $2" | bc -l; }

check() { printf 'env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM %q /f%q /v /e /c' "$quelt" "$1"; }

echo
echo "machine: nproc $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "medians of $RUNS interleaved runs, seconds"
echo

# The core of the check and the plain loop join a warm case when bench_check is built.
core_pairs() { # list
    [ -x "$CORE" ] || return 0
    printf '%s\n' "core=$(printf '%q %q' "$CORE" "$1")" "plain=$(printf '%q --plain %q' "$CORE" "$1")"
}
core_figures() { # sha256sum's median
    [ -x "$CORE" ] || { echo "   core and plain loop: skipped (no bench_check at $CORE)"; return; }
    printf '   core of the check (bench_check) %.3f = %s x sha256sum -c;  plain hashing loop %.3f = %s x\n' \
        "${median_of[core]}" "$(ratio "${median_of[core]}" "$1")" \
        "${median_of[plain]}" "$(ratio "${median_of[plain]}" "$1")"
}

find "$work/small" "$work/tiny" "$work/big.bin" "$work/par" -type f -exec cat {} + > /dev/null
mapfile -t extra < <(core_pairs "$work/small.txt.vrf")
interleave true \
    "quelt=$(check "$work/small.txt.vrf")" \
    "sha256sum=cd $work/small && sha256sum --quiet -c ../small.sums" \
    "b3sum=cd $work/small && b3sum --quiet -c ../small.b3" "${extra[@]}"
printf '1. %d files of %d bytes, warm:  quelt %.3f  sha256sum -c %.3f  b3sum -c %.3f\n' \
    "$SMALL_COUNT" "$SMALL_BYTES" "${median_of[quelt]}" "${median_of[sha256sum]}" "${median_of[b3sum]}"
printf '   ratio to sha256sum -c: %s (bar 0.30)   ratio to b3sum -c: %s (bar 1.0)\n' \
    "$(ratio "${median_of[quelt]}" "${median_of[sha256sum]}")" \
    "$(ratio "${median_of[quelt]}" "${median_of[b3sum]}")"
core_figures "${median_of[sha256sum]}"

mapfile -t extra < <(core_pairs "$work/tiny.txt.vrf")
interleave true \
    "quelt=$(check "$work/tiny.txt.vrf")" \
    "sha256sum=cd $work/tiny && sha256sum --quiet -c ../tiny.sums" "${extra[@]}"
printf '1b. %d files of %d bytes, warm:  quelt %.3f  sha256sum -c %.3f\n' \
    "$TINY_COUNT" "$TINY_BYTES" "${median_of[quelt]}" "${median_of[sha256sum]}"
printf '   ratio to sha256sum -c: %s (bar 0.40)\n' \
    "$(ratio "${median_of[quelt]}" "${median_of[sha256sum]}")"
core_figures "${median_of[sha256sum]}"

interleave true \
    "quelt=$(check "$work/big.txt.vrf")" \
    "openssl=openssl dgst -sha256 $work/big.bin"
printf '2. one file of %d MiB, warm:  quelt %.3f  openssl dgst -sha256 %.3f\n' \
    "$BIG_MIB" "${median_of[quelt]}" "${median_of[openssl]}"
printf '   ratio to openssl: %s (bar 1.0)\n' "$(ratio "${median_of[quelt]}" "${median_of[openssl]}")"

if [ "$COLD" = 1 ]; then
    interleave drop_caches \
        "quelt=$(check "$work/small.txt.vrf")" \
        "sha256sum=cd $work/small && sha256sum --quiet -c ../small.sums"
    printf '3. %d files of %d bytes, page cache dropped before every run:  quelt %.3f  sha256sum -c %.3f\n' \
        "$SMALL_COUNT" "$SMALL_BYTES" "${median_of[quelt]}" "${median_of[sha256sum]}"
    printf '   ratio to sha256sum -c: %s (bar 0.35)\n' \
        "$(ratio "${median_of[quelt]}" "${median_of[sha256sum]}")"
    find "$work/small" "$work/par" -type f -exec cat {} + > /dev/null
else
    echo "3. cold cache: skipped (needs root to drop the page cache)"
fi

if [ "$(nproc)" -ge 2 ]; then
    interleave true \
        "one=taskset -c 0 $(check "$work/par.txt.vrf")" \
        "two=taskset -c 0,1 $(check "$work/par.txt.vrf")"
    printf '4. %d files of %d MiB:  one CPU %.3f  two CPUs %.3f\n' \
        "$PAR_COUNT" "$PAR_MIB" "${median_of[one]}" "${median_of[two]}"
    printf '   two CPUs / one CPU: %s (bar 0.60)\n' "$(ratio "${median_of[two]}" "${median_of[one]}")"
else
    echo "4. one CPU against two: skipped (this machine has one)"
fi

peak_kib() { # quelt
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/time -f '%M' \
        "$1" "/f$work/small.txt.vrf" /v /e /c 2>&1 > /dev/null | tail -n 1
}
peak=$(for r in $(seq 1 "$RUNS"); do peak_kib "$quelt"; done | median)
printf '5. peak memory of the check of %d files: %.0f KiB\n' "$SMALL_COUNT" "$peak"
if [ -n "${BASELINE:-}" ]; then
    base=$(for r in $(seq 1 "$RUNS"); do peak_kib "$BASELINE"; done | median)
    printf '   baseline %s: %.0f KiB; difference %+.0f KiB (bar: +16384)\n' "$BASELINE" "$base" \
        "$(echo "$peak - $base" | bc -l)"
fi
