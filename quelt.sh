#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Sets up a Debian 12 machine for quelt, builds it and runs it or its tests.
#   ./quelt.sh run [switch ...]   install what is missing, build (Release), start quelt
#   ./quelt.sh test               install what is missing, build (Release), run all tests
set -euo pipefail
cd "$(dirname "$0")"

# Build and run: the compiler, Qt 6 (with Qt's own Russian texts), libxcb (the display is tried
# before Qt gets it) and OpenSSL. Tests: GoogleTest,
# an X server for screenshots, and the validators the package test runs on the .deb
# (lintian, desktop-file-validate, appstreamcli, update-mime-database, systemd-analyze). Benchmarks: b3sum and
# GNU time, which bench/engine_vs_tools.sh runs beside the program. The openssl tool checks that
# signed lists verify with it. The server's files: systemd (systemd-analyze for the units),
# logrotate, and licensecheck for the sources' licence headers.
packages=(cmake ninja-build g++ pkg-config dpkg-dev file man-db qt6-base-dev qt6-svg-dev libqt6svg6
          qt6-translations-l10n libgl-dev libxcb1-dev libssl-dev libgtest-dev libbenchmark-dev nlohmann-json3-dev
          fonts-dejavu-core xvfb xauth poppler-utils clang lintian desktop-file-utils appstream shared-mime-info
          b3sum time systemd openssl logrotate licensecheck)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if ((${#missing[@]})); then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The tests check the metrics file with promtool where it can be had. Its Debian package would
# also install and start a service, so only that program is taken from it, into the build tree.
fetch_promtool() {
    command -v promtool >/dev/null && return
    [[ -x build/tools/usr/bin/promtool ]] && return
    mkdir -p build/tools
    if (cd build/tools && apt-get download -qq prometheus && dpkg-deb --fsys-tarfile prometheus_*.deb |
        tar -x ./usr/bin/promtool); then
        rm -f build/tools/prometheus_*.deb
    else
        echo "promtool could not be fetched: the metrics are checked by the parser test only" >&2
    fi
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build
}

command=${1:-run}
shift || true
install_missing
build
case "$command" in
run) exec build/bin/quelt "$@" ;;
test) fetch_promtool; ctest --test-dir build --output-on-failure --no-tests=error ;;
*) echo "usage: $0 run [switch ...] | test" >&2; exit 2 ;;
esac
