#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# The rotation rules of the nightly checks' logs: logrotate reads them as shipped without a
# complaint, and a forced rotation of a copy pointed at a scratch folder keeps the CP1251
# log whole and leaves room for the next check's entries.
#   logrotate_test.sh <source dir>
set -euo pipefail
rules="$(cd "$1" && pwd)/resources/server/quelt.logrotate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v logrotate >/dev/null || { echo "logrotate is missing: skipped"; exit 77; }

logrotate -d -s "$work/status" "$rules" >"$work/debug" 2>&1 ||
    { cat "$work/debug" >&2; fail "logrotate -d"; }
if grep -qi 'error' "$work/debug"; then
    cat "$work/debug" >&2
    fail "logrotate -d reports an error"
fi

mkdir -m 0750 "$work/log"
sed "s|/var/log/quelt/|$work/log/|" "$rules" >"$work/rules"
grep -q "^$work/log/\*\.log {" "$work/rules" || fail "the rules do not name /var/log/quelt/*.log"
# One log entry: the head line with the caption ОШИБКА in CP1251, the text, an empty line.
printf '12.12.2026 02:30:01   \xce\xd8\xc8\xc1\xca\xc0\r\nfailed\r\n\r\n' >"$work/entry"
cp "$work/entry" "$work/log/daily.log"
logrotate -f -s "$work/status" "$work/rules" || fail "the forced rotation"
cmp -s "$work/entry" "$work/log/daily.log.1" || fail "the rotated log is not the log as it was"
[ ! -s "$work/log/daily.log" ] || fail "the log was not emptied"
# An empty log is left alone; the next rotation compresses the previous one.
logrotate -f -s "$work/status" "$work/rules" || fail "the second forced rotation"
[ ! -e "$work/log/daily.log.2.gz" ] || fail "an empty log was rotated"
cat "$work/entry" >>"$work/log/daily.log"
logrotate -f -s "$work/status" "$work/rules" || fail "the third forced rotation"
zcat "$work/log/daily.log.2.gz" | cmp -s "$work/entry" - || fail "the older log was not compressed whole"
echo "logrotate: rules read, rotation, empty log and compression passed"
