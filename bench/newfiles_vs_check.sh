#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Times the search for new files beside the listed ones against the check of the same list,
# warm page cache: FOLDERS folders of FILES listed files of FILE_BYTES bytes each, with NEW
# files added to some folders after the list was made.
#   1. in one process (bench_newfiles): the core check of every entry and of the list, and
#      FindNewFiles, interleaved; medians and their ratio (bar: new files <= 0.5 x check);
#   2. for reference, the unattended check of the real program (headless `quelt /f<list> /v
#      /e /c`), which also starts the program and reads the list, without and with /n.
#
# Usage: bench/newfiles_vs_check.sh [path/to/build]
# Environment: RUNS (5), FOLDERS (100), FILES (1000), FILE_BYTES (4096), NEW (10),
#              WORK_DIR (default: a fresh directory under $TMPDIR, removed afterwards).
set -euo pipefail

build=${1:-$(dirname "$0")/../build}
quelt=$build/bin/quelt
bench=$build/bench/bench_newfiles
: "${RUNS:=5}" "${FOLDERS:=100}" "${FILES:=1000}" "${FILE_BYTES:=4096}" "${NEW:=10}"

[ -x "$quelt" ] || { echo "quelt not found at $quelt (build the quelt target)" >&2; exit 2; }
[ -x "$bench" ] || { echo "bench_newfiles not found at $bench (build it)" >&2; exit 2; }

# shellcheck source=bench/work_dir.sh
source "$(dirname "$0")/work_dir.sh" newfiles_bench

headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quelt" "$@"
}

echo "preparing: $FOLDERS folders of $FILES files of $FILE_BYTES bytes, $NEW new files"
if [ ! -f "$work/list.txt.vrf" ]; then
    rm -rf "$work/tree"
    for d in $(seq -w 1 "$FOLDERS"); do
        mkdir -p "$work/tree/d$d"
        head -c "$((FILES * FILE_BYTES))" /dev/urandom |
            (cd "$work/tree/d$d" && split -b "$FILE_BYTES" -a 6 -d - f)
    done
    { echo "new files bench"; find "$work/tree" -type f | sort; } > "$work/list.txt"
    headless "/i$work/list.txt" /c
    # New files only once the list is made, spread over the folders.
    for i in $(seq 1 "$NEW"); do
        d=$(printf "%0${#FOLDERS}d" $(( (i - 1) * FOLDERS / NEW + 1 )))
        head -c "$FILE_BYTES" /dev/urandom > "$work/tree/d$d/new$i"
    done
fi
headless "/f$work/list.txt.vrf" /v /e /c # must pass before it is timed
echo "list built; the program passes it"
echo
echo "machine: nproc $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

echo "1. in one process:"
"$bench" "$work/list.txt.vrf" "$RUNS" "$NEW"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The program's check alone and with /n, interleaved; with /n the new files fail it (exit 1).
run_check() { # run_check <extra switches ...>: prints the seconds taken
    local start=$EPOCHREALTIME
    headless "/f$work/list.txt.vrf" /v /e /c "$@" || [ $? -eq 1 ]
    echo "$EPOCHREALTIME - $start" | bc -l
}
plain=() with_n=()
for _ in $(seq 1 "$RUNS"); do
    plain+=("$(run_check)")
    with_n+=("$(run_check /n)")
done
plain_median=$(printf '%s\n' "${plain[@]}" | median)
n_median=$(printf '%s\n' "${with_n[@]}" | median)
printf '2. the program'"'"'s unattended check, median of %d runs: %.3f s; with /n %.3f s (+%.0f %%)\n' \
    "$RUNS" "$plain_median" "$n_median" "$(echo "($n_median / $plain_median - 1) * 100" | bc -l)"
