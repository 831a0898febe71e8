#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# The English and the Russian manual page, as configured by the build: both render without a
# warning, and the Russian one keeps up with the English one, naming the same switches, the
# same exit codes, the same files and as many sections.
#   manpages_test.sh <build dir>
set -euo pipefail
pages="$1/doc/configured"
command -v man >/dev/null || { echo "man is missing: skipped"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for page in quelt.1 quelt.ru.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$pages/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings" >&2; fail "$page renders with warnings"; }
done

# The heads of a page's tagged paragraphs: a switch, an exit code or a file, with the
# names of values (file, key, list...), which are translated, left out.
heads() {
    sed -n '/^\.TP$/{n;p}' "$1" | sed -E 's/^\.(B|BI|BR|I) //; s/ .*//; s/\\f.//g' |
        sed -E 's#/[^/.]*(\.(vrf|log|conf))$#/*\1#'
}
sections() { grep -c '^\.SH ' "$1"; }

english=$(heads "$pages/quelt.1")
russian=$(heads "$pages/quelt.ru.1")
[ "$english" = "$russian" ] || {
    diff <(echo "$english") <(echo "$russian") >&2 || true
    fail "the Russian manual page names other switches, exit codes or files than the English one"
}
[ "$(sections "$pages/quelt.1")" = "$(sections "$pages/quelt.ru.1")" ] ||
    fail "the Russian manual page has another number of sections than the English one"
