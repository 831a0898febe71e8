#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Builds the two Debian packages and checks them: quelt-cli (the program, for a server as for
# a desktop) and quelt (the window module and the desktop integration). Their validators
# (lintian, the desktop entries, the AppStream data, the MIME type, the systemd units), their
# contents and dependencies; then quelt-cli alone is unpacked into a throwaway root and run
# unattended, and both together, where the window module must load. As root on a CI machine
# (CI=true) it also installs quelt-cli alone with apt, then both, runs them and removes them.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=
# Packages installed below and left behind by a failed check are removed too.
cleanup() {
    if [ -n "$installed" ]; then
        for package in quelt quelt-cli; do
            if dpkg -s "$package" >/dev/null 2>&1; then
                apt-get remove -y -qq "$package" >/dev/null || true
            fi
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in lintian desktop-file-validate appstreamcli update-mime-database systemd-analyze; do
    command -v "$tool" >/dev/null || fail "$tool is missing (./quelt.sh installs it)"
done

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
cli=$(ls "$work"/pkg/quelt-cli_*.deb)
window=$(ls "$work"/pkg/quelt_*.deb)
# The project's version, which the packages, the program, the manual page and the changelog
# must all carry.
version=$(dpkg-deb -f "$cli" Version)
[ "$(dpkg-deb -f "$window" Version)" = "$version" ] || fail "the packages differ in version"

# lintian: no error and no warning; the info-level tags left are printed for the record.
for deb in "$cli" "$window"; do
    lintian --pedantic --display-info --fail-on error,warning --color never "$deb" \
        >"$work/lintian.log" 2>"$work/lintian.err" ||
        { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian $(basename "$deb")"; }
    sed 's/^/lintian: /' "$work/lintian.log"
done

# The program's package names no part of Qt or of the desktop below it; the window's needs
# the program of the same version and Qt.
has_dependency() { [[ ", $1," == *", $2 "* || ", $1," == *", $2,"* ]]; }
depends=$(dpkg-deb -f "$cli" Depends)
echo "quelt-cli Depends: $depends"
for package in libc6 libstdc++6 libssl3; do
    has_dependency "$depends" "$package" || fail "quelt-cli does not depend on $package"
done
! grep -Eiq 'qt|xcb|libx|libgl|libegl|libopengl' <<<"$depends" ||
    fail "quelt-cli depends on a part of the desktop: $depends"
depends=$(dpkg-deb -f "$window" Depends)
echo "quelt Depends: $depends"
grep -Eq "(^|, )quelt-cli \(= $version\)(,|\$)" <<<"$depends" ||
    fail "quelt does not depend on quelt-cli (= $version)"
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-translations-l10n; do
    has_dependency "$depends" "$package" || fail "quelt does not depend on $package"
done

# Each file where it belongs, and nowhere else.
dpkg-deb -c "$cli" >"$work/cli.contents"
dpkg-deb -c "$window" >"$work/window.contents"
for path in ./usr/bin/quelt ./usr/share/man/man1/quelt.1.gz ./usr/share/doc/quelt-cli/copyright \
    ./usr/share/doc/quelt-cli/changelog.gz ./usr/share/doc/quelt-cli/README.md; do
    grep -q " $path\$" "$work/cli.contents" || fail "quelt-cli lacks $path"
done
grep -q " ./usr/lib/quelt/libhash.so.2 -> " "$work/cli.contents" || fail "quelt-cli lacks libhash"
for library in util core runner; do
    grep -q " ./usr/lib/quelt/libquelt-$library.so\$" "$work/cli.contents" ||
        fail "quelt-cli lacks libquelt-$library.so"
done
for path in ./usr/lib/quelt/quelt-window.so ./usr/share/quelt/quelt.hlp \
    ./usr/share/doc/quelt/copyright ./usr/share/doc/quelt/changelog.gz \
    ./usr/share/applications/quelt.desktop ./usr/share/applications/quelt-open.desktop \
    ./usr/share/metainfo/org.example.quelt.metainfo.xml ./usr/share/mime/packages/quelt.xml \
    ./usr/share/icons/hicolor/scalable/apps/quelt.svg; do
    grep -q " $path\$" "$work/window.contents" || fail "quelt lacks $path"
done
! grep -Eq ' \./usr/(bin/|lib/quelt/lib|share/man/)' "$work/window.contents" ||
    fail "quelt carries a file of quelt-cli"
! grep -Eq ' \./usr/(lib/quelt/quelt-window|share/(applications|icons|metainfo|mime|quelt)/)' \
    "$work/cli.contents" || fail "quelt-cli carries a file of the window"
# The server's files: the nightly check's units, its log rotation rules, kept as a conffile,
# and the Russian manual page.
for path in ./usr/lib/systemd/system/quelt-check@.service ./usr/lib/systemd/system/quelt-check@.timer \
    ./etc/logrotate.d/quelt ./usr/share/man/ru/man1/quelt.1.gz; do
    grep -q " $path\$" "$work/cli.contents" || fail "quelt-cli lacks $path"
done
dpkg-deb -I "$cli" conffiles | grep -qx /etc/logrotate.d/quelt ||
    fail "/etc/logrotate.d/quelt is not a conffile"

# quelt-cli alone in one throwaway root, both packages in another.
dpkg-deb -x "$cli" "$work/cli"
dpkg-deb -x "$cli" "$work/root"
dpkg-deb -x "$window" "$work/root"
share="$work/root/usr/share"

# The manual page and the changelogs are written with the version filled in (read whole, so
# that no reader stopping early breaks the pipe).
man=$(zcat "$share/man/man1/quelt.1.gz")
man_ru=$(zcat "$share/man/ru/man1/quelt.1.gz")
for page in "$man" "$man_ru"; do
    [[ "$(sed -n 1p <<<"$page")" == *"\"quelt $version\""* ]] ||
        fail "a manual page does not name version $version"
done
for package in quelt-cli quelt; do
    changelog=$(zcat "$share/doc/$package/changelog.gz")
    [[ "$man$man_ru$changelog" != *@PROJECT_VERSION@* ]] ||
        fail "a placeholder left in the manual pages or the changelog of $package"
    [ "$(sed -n 1p <<<"$changelog" | cut -d' ' -f2)" = "($version)" ] ||
        fail "the changelog's latest entry of $package is not version $version"
done

# The desktop entries and the AppStream data as shipped: errors and warnings fail.
for entry in "$share"/applications/*.desktop; do
    report=$(desktop-file-validate "$entry" 2>&1) ||
        { echo "$report" >&2; fail "desktop-file-validate $(basename "$entry")"; }
    if grep -Eq ': (error|warning): ' <<<"$report"; then
        echo "$report" >&2
        fail "desktop-file-validate $(basename "$entry")"
    fi
done
appstreamcli validate --no-net "$share/metainfo/org.example.quelt.metainfo.xml" ||
    fail "appstreamcli validate"

# Every systemd unit the packages ship, verified together (the manual page they name is
# checked on its own); the program they run is the unpacked one, so their copies name it
# where it was unpacked.
mkdir -p "$work/units"
units=()
while IFS= read -r -d '' unit; do
    sed "s#/usr/bin/quelt#$work/root/usr/bin/quelt#g" "$unit" >"$work/units/$(basename "$unit")"
    units+=("$work/units/$(basename "$unit")")
done < <(find "$work/root/usr/lib/systemd" "$work/root/lib/systemd" -type f \
    \( -name '*.service' -o -name '*.timer' -o -name '*.socket' -o -name '*.path' \) \
    -print0 2>/dev/null)
if ((${#units[@]})); then
    (cd "$work/units" && systemd-analyze verify --man=no "${units[@]}") >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
fi
echo "systemd-analyze verify: ${#units[@]} unit file(s)"

# The MIME type as the shared MIME database compiles it: .vrf files, shown with quelt's icon.
cp -r "$share/mime" "$work/mime"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log" >&2; fail "update-mime-database"; }
grep -qx 'application/x-quelt-vrf:\*\.vrf' <(cut -d: -f2- "$work/mime/globs2") ||
    fail "no *.vrf glob in the compiled MIME database"
grep -qx 'application/x-quelt-vrf:quelt' "$work/mime/icons" || fail "no icon for the MIME type"

# Runs the program found at $1 unattended on a few files, as a server's nightly job would: an
# import, then a check of the list it wrote that shows a window on failure only (/v /e). Both
# runs must end with 0.
unattended_runs() {
    local program=$1 data="$work/data"
    rm -rf "$data" && mkdir -p "$data"
    printf 'one\n' >"$data/a.txt"
    printf 'two\n' >"$data/b.txt"
    printf 'Nightly files\r\n%s\r\n%s\r\n' "$data/a.txt" "$data/b.txt" >"$data/list.txt"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$program" "/i$data/list.txt" /c "/l$data/run.log" </dev/null ||
        fail "import ended with $?"
    [ -s "$data/list.txt.vrf" ] || fail "the import wrote no list"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$program" "/f$data/list.txt.vrf" /v /e "/l$data/run.log" </dev/null ||
        fail "check ended with $?"
}

# Starts the program found at $1 on a display (Qt's offscreen platform) where a window is
# needed: without the window module it must stop with 3 and name the package that brings it.
window_missing() {
    local rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$1" </dev/null \
        2>"$work/window.err" || rc=$?
    ((rc == 3)) || { cat "$work/window.err" >&2; fail "a window start without the module ended with $rc"; }
    grep -q 'пакет quelt$' "$work/window.err" ||
        { cat "$work/window.err" >&2; fail "a window start without the module names no package"; }
}

# Checks the list unattended_runs wrote with the program found at $1 on a display: the
# summary is a dialog of the window module, closed by its time-out, and logged.
window_loads() {
    local data="$work/data" rc=0
    rm -f "$data/window.log"
    mkdir -p -m 700 "$work/runtime"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        "$1" "/f$data/list.txt.vrf" /v /t1 "/l$data/window.log" </dev/null 2>"$work/window.err" ||
        rc=$?
    if ((rc != 0)) || [ -s "$work/window.err" ] || [ ! -s "$data/window.log" ]; then
        cat "$work/window.err" >&2
        fail "a check on a display with the window module ended with $rc"
    fi
}

# Starts the program found at $1 as a launcher starts desktop entry $2 on file $3, or from
# the menu without one: %f becomes the file; without a file a %f standing alone is dropped
# and one inside an argument becomes nothing. Without a display it must do nothing and end
# with 0.
launch_entry() {
    local program=$1 entry=$2 file=${3:-} exec_line arg rc=0
    exec_line=$(sed -n 's/^Exec=//p' "$share/applications/$entry")
    local -a words argv=()
    read -r -a words <<<"$exec_line"
    [ "${words[0]}" = quelt ] || fail "$entry runs ${words[0]}, not quelt"
    for arg in "${words[@]:1}"; do
        [ -z "$file" ] && [ "$arg" = %f ] && continue
        argv+=("${arg//%f/$file}")
    done
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$program" "${argv[@]}" </dev/null 2>"$work/launch.err" || rc=$?
    if ((rc != 0)); then
        cat "$work/launch.err" >&2
        fail "$entry (Exec=$exec_line) ${file:+on $file }ended with $rc"
    fi
}

[ "$("$work/cli/usr/bin/quelt" --version)" = "$version" ] || fail "--version"
unattended_runs "$work/cli/usr/bin/quelt"
# The MIME magic names the first bytes of every list the program writes.
[ "$(head -c 13 "$work/data/list.txt.vrf")" = "ZORVEK QUELT " ] ||
    fail "a written list does not begin as the MIME magic expects"
window_missing "$work/cli/usr/bin/quelt"
echo "quelt-cli unpacked alone: --version, two unattended runs and a window start without the module passed"

unattended_runs "$work/root/usr/bin/quelt"
window_loads "$work/root/usr/bin/quelt"
launch_entry "$work/root/usr/bin/quelt" quelt.desktop
launch_entry "$work/root/usr/bin/quelt" quelt-open.desktop "$work/data/list.txt.vrf"
echo "both packages unpacked: two unattended runs, a check on a display and both desktop entries passed"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" = 0 ]; then
    installed=yes
    apt-get install -y -qq "$cli" >/dev/null
    [ "$(quelt --version)" = "$version" ] || fail "installed --version"
    unattended_runs /usr/bin/quelt
    window_missing /usr/bin/quelt
    MANPAGER=cat man quelt 2>/dev/null | grep -q "EXIT STATUS" || fail "man quelt does not render"
    LC_ALL=C.UTF-8 MANPAGER=cat man -L ru quelt 2>/dev/null | grep -q "КОДЫ ЗАВЕРШЕНИЯ" ||
        fail "man -L ru quelt does not render"
    systemd-analyze verify quelt-check@test.service quelt-check@test.timer ||
        fail "systemd-analyze verify on the installed units"
    logrotate -d /etc/logrotate.d/quelt >/dev/null 2>&1 || fail "logrotate -d /etc/logrotate.d/quelt"
    apt-get install -y -qq "$window" >/dev/null
    window_loads /usr/bin/quelt
    grep -q ':application/x-quelt-vrf:' /usr/share/mime/globs2 ||
        fail "the system MIME database lacks the .vrf type"
    apt-get remove -y -qq quelt quelt-cli >/dev/null
    [ ! -e /usr/bin/quelt ] || fail "quelt left behind after removal"
    [ ! -e /usr/lib/quelt ] || fail "library directory left behind"
    ! grep -q ':application/x-quelt-vrf:' /usr/share/mime/globs2 ||
        fail "the .vrf type left in the system MIME database"
    echo "installed packages: quelt-cli alone, then both, ran and were removed cleanly"
fi
