#!/usr/bin/env bash
# Builds the Debian package and checks it: its validators (lintian, the desktop entries, the
# AppStream data, the MIME type), its contents and dependencies, then unpacks it into a
# throwaway root and runs the unpacked program unattended: an import, then a check of the
# list it wrote, and the launches of both desktop entries. As root on a CI machine (CI=true)
# it also installs the package with apt, runs it and removes it.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=
# A package installed below and left behind by a failed check is removed too.
cleanup() {
    if [ -n "$installed" ] && dpkg -s quelt >/dev/null 2>&1; then
        apt-get remove -y -qq quelt >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in lintian desktop-file-validate appstreamcli update-mime-database; do
    command -v "$tool" >/dev/null || fail "$tool is missing (./quelt.sh installs it)"
done

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/pkg/quelt_*.deb)
# The project's version, which the package, the program, the manual page and the changelog
# must all carry.
version=$(dpkg-deb -f "$deb" Version)

# lintian: no error and no warning; the info-level tags left are printed for the record.
lintian --pedantic --display-info --fail-on error,warning --color never "$deb" \
    >"$work/lintian.log" 2>"$work/lintian.err" ||
    { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian"; }
sed 's/^/lintian: /' "$work/lintian.log"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 libssl3 libqt6svg6 qt6-translations-l10n; do
    grep -Eq "(^|, )$package( |,|\$)" <<<"$depends" || fail "the package does not depend on $package"
done
dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/quelt ./usr/share/man/man1/quelt.1.gz ./usr/share/quelt/quelt.hlp \
    ./usr/share/doc/quelt/copyright ./usr/share/doc/quelt/changelog.gz \
    ./usr/share/applications/quelt.desktop ./usr/share/applications/quelt-open.desktop \
    ./usr/share/metainfo/org.example.quelt.metainfo.xml ./usr/share/mime/packages/quelt.xml \
    ./usr/share/icons/hicolor/scalable/apps/quelt.svg; do
    grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
grep -q " ./usr/lib/quelt/libhash.so.2 -> " "$work/contents" || fail "the package lacks libhash"
# The server's files: the nightly check's units, its log rotation rules, kept as a conffile,
# and the Russian manual page.
for path in ./usr/lib/systemd/system/quelt-check@.service ./usr/lib/systemd/system/quelt-check@.timer \
    ./etc/logrotate.d/quelt ./usr/share/man/ru/man1/quelt.1.gz; do
    grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/logrotate.d/quelt ||
    fail "/etc/logrotate.d/quelt is not a conffile"

dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"

# The manual page and the changelog are written with the version filled in (read whole, so
# that no reader stopping early breaks the pipe).
man=$(zcat "$share/man/man1/quelt.1.gz")
man_ru=$(zcat "$share/man/ru/man1/quelt.1.gz")
changelog=$(zcat "$share/doc/quelt/changelog.gz")
for page in "$man" "$man_ru"; do
    [[ "$(sed -n 1p <<<"$page")" == *"\"quelt $version\""* ]] ||
        fail "a manual page does not name version $version"
done
[[ "$man$man_ru$changelog" != *@PROJECT_VERSION@* ]] ||
    fail "a placeholder left in the manual page or the changelog"
[ "$(sed -n 1p <<<"$changelog" | cut -d' ' -f2)" = "($version)" ] ||
    fail "the changelog's latest entry is not version $version"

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

# The MIME type as the shared MIME database compiles it: .vrf files, shown with quelt's icon.
cp -r "$share/mime" "$work/mime"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log" >&2; fail "update-mime-database"; }
grep -qx 'application/x-quelt-vrf:\*\.vrf' <(cut -d: -f2- "$work/mime/globs2") ||
    fail "no *.vrf glob in the compiled MIME database"
grep -qx 'application/x-quelt-vrf:quelt' "$work/mime/icons" || fail "no icon for the MIME type"

# Runs the program found at $1 unattended on a few files; both runs must end with 0.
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
        "$program" "/f$data/list.txt.vrf" /v /c "/l$data/run.log" </dev/null ||
        fail "check ended with $?"
}

# Starts the program found at $1 as a launcher starts desktop entry $2 on file $3, or from
# the menu without one: %f becomes the file; without a file a %f standing alone is dropped
# and one inside an argument becomes nothing. The run must end with 0.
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

[ "$("$work/root/usr/bin/quelt" --version)" = "$version" ] || fail "--version"
unattended_runs "$work/root/usr/bin/quelt"
# The MIME magic names the first bytes of every list the program writes.
[ "$(head -c 13 "$work/data/list.txt.vrf")" = "ZORVEK QUELT " ] ||
    fail "a written list does not begin as the MIME magic expects"
launch_entry "$work/root/usr/bin/quelt" quelt.desktop
launch_entry "$work/root/usr/bin/quelt" quelt-open.desktop "$work/data/list.txt.vrf"
echo "unpacked package: --version, two unattended runs and both desktop entries passed"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" = 0 ]; then
    installed=yes
    apt-get install -y -qq "$deb" >/dev/null
    [ "$(quelt --version)" = "$version" ] || fail "installed --version"
    unattended_runs /usr/bin/quelt
    MANPAGER=cat man quelt 2>/dev/null | grep -q "EXIT STATUS" || fail "man quelt does not render"
    LC_ALL=C.UTF-8 MANPAGER=cat man -L ru quelt 2>/dev/null | grep -q "КОДЫ ЗАВЕРШЕНИЯ" ||
        fail "man -L ru quelt does not render"
    systemd-analyze verify quelt-check@test.service quelt-check@test.timer ||
        fail "systemd-analyze verify on the installed units"
    logrotate -d /etc/logrotate.d/quelt >/dev/null 2>&1 || fail "logrotate -d /etc/logrotate.d/quelt"
    grep -q ':application/x-quelt-vrf:' /usr/share/mime/globs2 ||
        fail "the system MIME database lacks the .vrf type"
    apt-get remove -y -qq quelt >/dev/null
    [ ! -e /usr/bin/quelt ] || fail "quelt left behind after removal"
    [ ! -e /usr/lib/quelt ] || fail "library directory left behind"
    ! grep -q ':application/x-quelt-vrf:' /usr/share/mime/globs2 ||
        fail "the .vrf type left in the system MIME database"
    echo "installed package: two unattended runs passed, removed cleanly"
fi
