#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# The nightly check's systemd units: systemd-analyze verifies them and rates the service's
# exposure (at most 4.9, "OK"), and the service's command line, taken from its ExecStart
# as written and run without systemd on lists in a scratch folder, checks, logs, reports and
# ends with the codes the unit passes on.
#   units_test.sh <source dir> <build dir>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
units="$source_dir/resources/server"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- systemd-analyze on the units ---------------------------------------------------------
if command -v systemd-analyze >/dev/null; then
    # verify wants the program of ExecStart to exist: the copies run the built one. The
    # manual page is only installed with the package.
    mkdir "$work/units"
    for unit in quelt-check@.service quelt-check@.timer; do
        sed "s|^ExecStart=/usr/bin/quelt |ExecStart=$build/bin/quelt |" "$units/$unit" \
            >"$work/units/$unit"
    done
    (cd "$work/units" && ln -s quelt-check@.service quelt-check@test.service &&
        ln -s quelt-check@.timer quelt-check@test.timer)
    if ! report=$(systemd-analyze verify --man=no "$work/units/quelt-check@test.service" \
        "$work/units/quelt-check@test.timer" 2>&1) || [ -n "$report" ]; then
        echo "$report" >&2
        fail "systemd-analyze verify"
    fi
    security=$(systemd-analyze security --offline=true "$work/units/quelt-check@test.service")
    exposure=$(sed -n 's/.*Overall exposure level for quelt-check@test.service: \([0-9.]*\).*/\1/p' \
        <<<"$security")
    [ -n "$exposure" ] || { echo "$security" >&2; fail "no exposure level"; }
    echo "exposure of quelt-check@test.service: $exposure"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 4.9) }' ||
        { echo "$security" >&2; fail "exposure $exposure is above 4.9"; }
else
    echo "systemd-analyze is missing: the units are not verified"
fi

# --- the service's command line without systemd --------------------------------------------
# ExecStart with the instance "daily", the state, log and configuration folders moved into
# the scratch folder and the built program in place of the installed one. The conf file is
# read as EnvironmentFile= reads it, and $QUELT_SWITCHES is split at blanks, as systemd does.
state="$work/lib" logs="$work/log" conf="$work/etc"
mkdir -p "$state" "$logs" "$conf" "$work/data"
exec_line=$(sed -n 's/^ExecStart=//p' "$units/quelt-check@.service")
[ "$(grep -c '^ExecStart=' "$units/quelt-check@.service")" = 1 ] || fail "not one ExecStart"
grep -q '^EnvironmentFile=-/etc/quelt/%i.conf$' "$units/quelt-check@.service" ||
    fail "the conf file is not read as an optional EnvironmentFile"
exec_line=${exec_line//%i/daily}
exec_line=${exec_line//\/var\/lib\/quelt\//$state/}
exec_line=${exec_line//\/var\/log\/quelt\//$logs/}
[[ "$exec_line" == /usr/bin/quelt\ * ]] || fail "ExecStart does not run /usr/bin/quelt"
exec_line="$build/bin/quelt ${exec_line#/usr/bin/quelt }"

# Runs the service's command line; its exit code is the unit's result.
run_service() {
    local -a argv=() words
    local QUELT_SWITCHES= key value line
    if [ -f "$conf/daily.conf" ]; then
        while IFS= read -r line; do
            [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
            key=${line%%=*} value=${line#*=}
            [ "$key" = QUELT_SWITCHES ] && QUELT_SWITCHES=$value
        done <"$conf/daily.conf"
    fi
    read -r -a words <<<"$exec_line"
    for word in "${words[@]}"; do
        if [ "$word" = '$QUELT_SWITCHES' ]; then
            read -r -a switches <<<"$QUELT_SWITCHES"
            argv+=("${switches[@]}")
        else
            argv+=("$word")
        fi
    done
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${argv[@]}" </dev/null \
        >"$work/out" 2>"$work/err"
}
# Expects the service's run to end with code $1.
expect_code() {
    local rc=0
    run_service || rc=$?
    [ "$rc" = "$1" ] || { cat "$work/err" >&2; fail "$2: exit code $rc, not $1"; }
}
json_result() { sed -n 's/.*"result": *"\([a-z]*\)".*/\1/p' "$state/daily.json"; }

expect_code 5 "no list yet"

printf 'one\n' >"$work/data/a.txt"
printf 'two\n' >"$work/data/b.txt"
printf 'Nightly\r\n%s\r\n%s\r\n' "$work/data/a.txt" "$work/data/b.txt" >"$work/daily.txt"
"$build/bin/quelt" "/i$work/daily.txt" /c </dev/null || fail "import ended with $?"
mv "$work/daily.txt.vrf" "$state/daily.vrf"

expect_code 0 "an intact list"
[ ! -s "$logs/daily.log" ] || fail "a pass logged something"
[ "$(json_result)" = passed ] || fail "the report of a pass says $(json_result)"

# A file dropped beside the listed ones fails the check only with /n from the conf file.
printf 'dropped\n' >"$work/data/dropped.txt"
expect_code 0 "a new file without /n"
printf '# switches for the daily list\nQUELT_SWITCHES=/n /m%s\n' "$state/daily.prom" \
    >"$conf/daily.conf"
expect_code 1 "a new file with /n"
iconv -f cp1251 -t utf-8 "$logs/daily.log" | grep -q "dropped.txt : новый файл" ||
    fail "the log lacks the new file"
[ "$(json_result)" = failed ] || fail "the report of a failure says $(json_result)"
grep -q '^quelt_last_run_success{.*} 0$' "$state/daily.prom" || fail "no metrics from /m"
rm "$work/data/dropped.txt" "$conf/daily.conf"

printf 'altered\n' >"$work/data/b.txt"
expect_code 1 "an altered file"
iconv -f cp1251 -t utf-8 "$logs/daily.log" | grep -q "b.txt : файл искажен" ||
    fail "the log lacks the altered file"
echo "the service's command line: missing list, pass, new file with /n, altered file passed"
