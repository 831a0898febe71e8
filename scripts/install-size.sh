#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Measures what installing quelt brings onto a minimal Debian 12 system: for the server form
# (quelt-cli alone) and the desktop form (quelt with quelt-cli), the packages apt would install
# and the sum of their Installed-Size, with and without recommended packages.
#
#   scripts/install-size.sh ROOT quelt-cli_*.deb quelt_*.deb
#
# ROOT is a minimal system made with debootstrap (--variant=minbase bookworm) when it does not
# exist yet; apt only simulates its installs there, so the same root serves again. Needs root
# and debootstrap.
set -euo pipefail
root=${1:?usage: $0 ROOT CLI_DEB WINDOW_DEB}
cli=$(realpath "${2:?the quelt-cli package}")
window=$(realpath "${3:?the quelt package}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || { echo "debootstrap is missing" >&2; exit 1; }
    debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi
in_root() { chroot "$root" env LC_ALL=C DEBIAN_FRONTEND=noninteractive "$@"; }
if ! ls "$root"/var/lib/apt/lists/*_Packages >/dev/null 2>&1; then
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    in_root apt-get update -qq
fi
mkdir -p "$root/tmp/quelt-debs"
cp "$cli" "$window" "$root/tmp/quelt-debs/"
debs=/tmp/quelt-debs

# Prints "N packages, S MiB (names)" for an install of the given packages; `extra` are apt
# options. The sizes of the two packages of quelt are read from the files given.
measure() {
    local extra=$1
    shift
    local names kb
    names=$(in_root apt-get install --simulate -qq $extra "$@" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | sort)
    kb=$(
        for name in $names; do
            case "$name" in
            quelt) dpkg-deb -f "$window" Installed-Size ;;
            quelt-cli) dpkg-deb -f "$cli" Installed-Size ;;
            *) echo "$name" ;;
            esac
        done | {
            others=()
            while read -r word; do
                if [[ "$word" =~ ^[0-9]+$ ]]; then echo "$word"; else others+=("$word"); fi
            done
            if ((${#others[@]})); then
                in_root apt-cache show --no-all-versions "${others[@]}" | sed -n 's/^Installed-Size: //p'
            fi
        } | awk '{ sum += $1 } END { print sum + 0 }'
    )
    awk -v n="$(wc -w <<<"$names")" -v kb="$kb" 'BEGIN { printf "%d packages, %.1f MiB", n, kb / 1024 }'
    echo " ($(tr '\n' ' ' <<<"$names" | sed 's/ $//'))"
}

for form in server desktop; do
    if [ "$form" = server ]; then
        set -- "$debs/$(basename "$cli")"
    else
        set -- "$debs/$(basename "$cli")" "$debs/$(basename "$window")"
    fi
    echo "$form, with recommended packages: $(measure "" "$@")"
    echo "$form, without recommended packages: $(measure --no-install-recommends "$@")"
done
