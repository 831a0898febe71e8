#!/usr/bin/env bash
# Times an unattended check of all files through the real program (headless,
# `quelt /f<list> /v /c`) against `sha256sum -c` on the same files, for two sets:
# many small files and one large file. The lists are built beforehand by the program
# itself (`quelt /i<names> /c`). All data is read once before timing, so every tool
# reads from the page cache; the best of RUNS runs counts.
#
# Usage: bench/check_vs_sha256sum.sh [path/to/quelt]
# Environment: SMALL_COUNT (default 20000), SMALL_BYTES (4096), BIG_MIB (1024), RUNS (3),
#              WORK_DIR (default: a fresh directory under $TMPDIR, removed afterwards).
# Bars: small set <= 0.8 x sha256sum, large file <= 0.25 x sha256sum.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
quelt=${1:-$here/../build/bin/quelt}
small_count=${SMALL_COUNT:-20000}
small_bytes=${SMALL_BYTES:-4096}
big_mib=${BIG_MIB:-1024}
runs=${RUNS:-3}

[ -x "$quelt" ] || { echo "quelt not found at $quelt (build the quelt target)" >&2; exit 2; }

if [ -n "${WORK_DIR:-}" ]; then
    work=$WORK_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/check_bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

# The program as a scheduled job starts it: no display of any kind.
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quelt" "$@"
}

echo "preparing: $small_count files of $small_bytes bytes, one file of $big_mib MiB"
if [ ! -f "$work/big.bin" ]; then
    head -c "$((big_mib * 1024 * 1024))" /dev/urandom > "$work/big.bin"
fi
if [ ! -d "$work/small" ]; then
    mkdir "$work/small"
    head -c "$((small_count * small_bytes))" /dev/urandom > "$work/blob"
    (cd "$work/small" && split -b "$small_bytes" -a 6 -d ../blob f)
    rm "$work/blob"
fi

# Import lists: a description line, then the names.
{ echo "small files"; find "$work/small" -type f | sort; } > "$work/small.txt"
{ echo "large file"; echo "$work/big.bin"; } > "$work/big.txt"
for set in small big; do
    headless "/i$work/$set.txt" /c
    tail -n +2 "$work/$set.txt" | tr '\n' '\0' | xargs -0 sha256sum -- > "$work/$set.sums"
    # Both must pass before they are timed.
    headless "/f$work/$set.txt.vrf" /v /c
    sha256sum --quiet -c "$work/$set.sums"
done
echo "lists built; both tools pass on both sets"

# Best wall time in seconds of "$@" over $runs runs, output discarded.
best_time() {
    local best="" start end t i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" > /dev/null 2>&1
        end=$(date +%s%N)
        t=$((end - start))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

status=0
report() {
    local name=$1 set=$2 bar=$3 extra=${4:-}
    local q s o=""
    q=$(best_time headless "/f$work/$set.txt.vrf" /v /c)
    s=$(best_time sha256sum --quiet -c "$work/$set.sums")
    [ -n "$extra" ] && o=$(best_time openssl dgst -sha256 "$extra")
    printf '\n%s\n' "$name"
    awk -v q="$q" -v s="$s" -v o="$o" -v bar="$bar" 'BEGIN {
        printf "  %-34s %8.3f s\n", "quelt /f /v /c (headless)", q
        printf "  %-34s %8.3f s\n", "sha256sum -c", s
        if (o != "") printf "  %-34s %8.3f s\n", "openssl dgst -sha256", o
        printf "  ratio quelt/sha256sum = %.3f (bar %.2f): %s\n", q / s, bar,
               (q / s <= bar) ? "met" : "NOT MET"
        if (o != "") printf "  ratio quelt/openssl = %.3f\n", q / o
    }'
    awk -v q="$q" -v s="$s" -v bar="$bar" 'BEGIN { exit (q / s <= bar) ? 0 : 1 }' || status=1
}

find "$work/small" -type f -print0 | xargs -0 cat > /dev/null
cat "$work/big.bin" > /dev/null
report "$small_count files of $small_bytes bytes" small 0.8
report "one file of $big_mib MiB" big 0.25 "$work/big.bin"
exit $status
