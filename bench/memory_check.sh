#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Peak memory (maximum resident set, /usr/bin/time) of an unattended check of a list of
# ENTRIES entries whose names are about 60 bytes long, all naming one small file, so that the
# figure is the list's own cost; then of the same check with the file gone, every entry failing
# and the failure summary written to standard error and a log. With BASELINE naming another
# quelt, its peaks are printed beside.
#
# Usage: bench/memory_check.sh [path/to/quelt]
# Environment: ENTRIES (1000000), BASELINE, WORK_DIR (default: a fresh directory under $TMPDIR).
# Bars: at most 200,000 KB for 1,000,000 entries passing; failing, at most 1.5 times that.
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

peak() { # quelt switches...
    local program=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/time -f '%M' -o "$work/time" \
        "$program" "/f$work/list.txt.vrf" "$@" > /dev/null 2>&1 || true
    tail -n 1 "$work/time"
}
both() { # label switches...
    local label=$1
    shift
    printf '%s check of %d entries, names of %d bytes: peak %d KB\n' \
        "$label" "$ENTRIES" "${#file}" "$(peak "$quelt" "$@")"
    if [ -n "${BASELINE:-}" ]; then
        printf 'baseline %s: peak %d KB\n' "$BASELINE" "$(peak "$BASELINE" "$@")"
    fi
}
both passing /v /e /c
rm "$file"
both failing /v /e "/l$work/check.log"
