#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Every source file names its licence, GPL-3.0-or-later, as licensecheck reads it: C and
# C++ sources and headers, CMake and shell files, the systemd units and the rotation rules
# (the paths scripts/spdx-headers gives a header to).
#   licensecheck_test.sh <source dir>
set -euo pipefail
cd "$1"
command -v licensecheck >/dev/null || { echo "licensecheck is missing: skipped"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

pattern=$(scripts/spdx-headers --pattern)
# licensecheck applies --check only when it is given more than one path: the folders and
# files at the top, without the build trees inside the source tree.
paths=()
for path in ./* ./.ci; do
    case "$path" in ./build*) continue ;; esac
    [ -d "$path" ] || grep -Eq "$pattern" <<<"$path" || continue
    paths+=("$path")
done
sources=$(find "${paths[@]}" -type f | grep -Ec "$pattern")
report=$(licensecheck --recursive --shortname-scheme=spdx --check "$pattern" "${paths[@]}")
checked=$(grep -c . <<<"$report")
[ "$checked" = "$sources" ] || fail "licensecheck read $checked files of $sources"
if others=$(grep -v ': GPL-3.0-or-later$' <<<"$report"); then
    echo "$others" >&2
    fail "source files without GPL-3.0-or-later"
fi
echo "licensecheck: GPL-3.0-or-later in all $sources source files"
