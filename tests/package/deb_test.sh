#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a throwaway root and runs the unpacked
# program unattended: an import, then a check of the list it wrote. As root on a CI
# machine (CI=true) it also installs the package with apt, runs it and removes it.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/pkg/quelt_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libssl3 libqt6svg6; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done
dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/quelt ./usr/share/man/man1/quelt.1 ./usr/share/quelt/quelt.hlp \
    ./usr/share/applications/quelt.desktop; do
    grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
grep -q " ./usr/lib/quelt/libhash.so.2 -> " "$work/contents" || fail "the package lacks libhash"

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

dpkg-deb -x "$deb" "$work/root"
[ "$("$work/root/usr/bin/quelt" --version)" = "2.0.5" ] || fail "--version"
unattended_runs "$work/root/usr/bin/quelt"
echo "unpacked package: --version and two unattended runs passed"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" = 0 ]; then
    apt-get install -y -qq "$deb" >/dev/null
    [ "$(quelt --version)" = "2.0.5" ] || fail "installed --version"
    unattended_runs /usr/bin/quelt
    MANPAGER=cat man quelt 2>/dev/null | grep -q "EXIT STATUS" || fail "man quelt does not render"
    apt-get remove -y -qq quelt >/dev/null
    [ ! -e /usr/bin/quelt ] || fail "quelt left behind after removal"
    [ ! -e /usr/lib/quelt ] || fail "library directory left behind"
    echo "installed package: two unattended runs passed, removed cleanly"
fi
