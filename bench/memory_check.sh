#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time) of an unattended check of a list of
# ENTRIES entries whose names are about 60 bytes long, all naming one small file, so that the
# figure is the list's own cost. With BASELINE naming another quelt, its peak is printed beside.
#
# Usage: bench/memory_check.sh [path/to/quelt]
# Environment: ENTRIES (1000000), BASELINE, WORK_DIR (default: a fresh directory under $TMPDIR).
# Bar: at most 200,000 KB for 1,000,000 entries.
set -euo pipefail

quelt=${1:-$(dirname "$0")/../build/bin/quelt}
: "${ENTRIES:=1000000}"
[ -x "$quelt" ] || { echo "quelt not found at $quelt" >&2; exit 2; }
command -v /usr/bin/time > /dev/null || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
# shellcheck source=bench/work_dir.sh
source "$(dirname "$0")/work_dir.sh" memory_bench

mkdir -p "$work/data"
file="$work/data/a-file-name-of-about-sixty-bytes.txt"
echo contents > "$file"
awk -v n="$ENTRIES" -v f="$file" \
    'BEGIN { printf "memory\r\n"; for (i = 0; i < n; i++) printf "%s\r\n", f }' > "$work/list.txt"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quelt" "/i$work/list.txt" /c

peak() { # quelt
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/time -f '%M' \
        "$1" "/f$work/list.txt.vrf" /v /e /c 2>&1 > /dev/null | tail -n 1
}
printf 'check of %d entries, names of %d bytes: peak %d KB\n' "$ENTRIES" "${#file}" "$(peak "$quelt")"
if [ -n "${BASELINE:-}" ]; then
    printf 'baseline %s: peak %d KB\n' "$BASELINE" "$(peak "$BASELINE")"
fi
