#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Takes screenshots of quelt's windows and pictures into build/screenshots/, on a virtual
# X display. Each screenshot is one shot_<name> function; with no arguments all are taken.
#   tests/screenshots.sh [name ...]        e.g. tests/screenshots.sh about pictures
# Needs a built tree (build/tests/quelt_screenshot_tool, build/bin/quelt) and xvfb-run.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUELT_BUILD_DIR:-$ROOT/build}
OUT=$BUILD/screenshots
TOOL=$BUILD/tests/quelt_screenshot_tool

# Everything below runs on one virtual display.
if [[ -z "${QUELT_ON_XVFB:-}" ]]; then
    exec env QUELT_ON_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
mkdir -p "$OUT"

shot() { # shot <png name> <tool arguments ...>
    local png=$1
    shift
    "$TOOL" "$@" "$OUT/$png" 2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    echo "$OUT/$png"
}

shot_messages() {
    local kind
    for kind in msg err query savequery errlist; do
        shot "msg_$kind.png" "$kind"
    done
}

shot_about() {
    shot about.png about
    shot about_hover.png about-hover
}

shot_help() {
    shot help.png help "$BUILD/bin/quelt.hlp" 10
    shot help_report.png help "$BUILD/bin/quelt.hlp" 20
}

# The 22 pictures of the image list and the program's icon, each at 4x and at 16 x 16.
shot_pictures() {
    shot pictures.png pictures
}

# The report preview of a sample list, and the same report printed to PDF, then turned
# into a PNG of its first page.
shot_report() {
    "$BUILD/tests/quelt_report_screenshot" "$OUT/report_preview.png" "$OUT/report.pdf" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    pdftoppm -png -r 80 -singlefile "$OUT/report.pdf" "$OUT/report_printed"
    echo "$OUT/report_preview.png"
    echo "$OUT/report_printed.png"
}

# The add dialog in both choice modes (files by absolute path; a directory by masks,
# relative to the base directory) and the find dialog.
shot_adding() {
    "$BUILD/tests/quelt_editing_screenshot" "$OUT" 2> >(grep -v -e XDG_RUNTIME_DIR >&2)
}

# The main window as it opens (no list), with a list of 20 entries in mixed states
# (calculated, never calculated, failed), and with that list while an operation runs.
main_screens() { # main_screens <png prefix> <mode ...>
    local prefix=$1 mode
    shift
    for mode in "$@"; do
        "$BUILD/tests/ui_mainform_screens" "$mode" "$OUT/${prefix}_$mode.png" \
            2> >(grep -v -e XDG_RUNTIME_DIR >&2)
        echo "$OUT/${prefix}_$mode.png"
    done
}

shot_main() {
    main_screens main empty list running
}

# The whole screen: the list under a dark palette, the find dialog beside the window with the
# found row marked, Qt's open dialog in Russian, and the window as it opens at twice the
# scale on a 1280x900 screen.
shot_desktop() {
    main_screens desktop dark find filedialog
    xvfb-run -a -s "-screen 0 1280x900x24" env QT_SCALE_FACTOR=2 \
        "$BUILD/tests/ui_mainform_screens" screen "$OUT/desktop_scale2.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    echo "$OUT/desktop_scale2.png"
}

# Check all on thirty real files: the window while it runs (progress bar over the counters,
# break button), the success summary, the failure summary and the window after it; then
# Check all part-way through one large file.
shot_check() {
    "$BUILD/tests/ui_calccheck_screens" "$OUT" 2> >(grep -v -e XDG_RUNTIME_DIR >&2)
}

# Check all as it runs, the whole screen grabbed: at scale 2 on a 1280x900 screen, where the
# tool panel scrolls to show the break button; and behind the About box opened during the run.
shot_running() {
    xvfb-run -a -s "-screen 0 1280x900x24" env QT_SCALE_FACTOR=2 \
        "$BUILD/tests/ui_running_screens" running "$OUT/running_scale2.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    "$BUILD/tests/ui_running_screens" about "$OUT/running_about.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
}

shot_signing() {
    "$BUILD/tests/ui_signing_screens" "$OUT" 2> >(grep -v -e XDG_RUNTIME_DIR >&2)
}

# A list of relative names opened again in a new window, its base directory back, checked clean;
# and the File menu with its last lists.
shot_remember() {
    "$BUILD/tests/ui_remember_screens" "$OUT/remember_reopened.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    "$BUILD/tests/ui_remember_screens" "$OUT/remember_menu.png" menu \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    echo "$OUT/remember_reopened.png" "$OUT/remember_menu.png"
}


# The list with unsaved changes and a long name shortened, its tooltip shown; the resized
# error list of a failed check; the window and the error list at a larger desktop font. The
# title bar, with its mark of unsaved changes, shows only under a window manager: when twm is
# installed it runs for these shots.
shot_look() {
    local manager=
    if command -v twm >/dev/null; then
        twm >/dev/null 2>&1 &
        manager=$!
        sleep 1
    fi
    main_screens look look summary
    QT_FONT_DPI=144 "$BUILD/tests/ui_mainform_screens" screen "$OUT/look_bigfont.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    echo "$OUT/look_bigfont.png"
    QT_FONT_DPI=144 "$BUILD/tests/ui_mainform_screens" summary "$OUT/look_bigfont_summary.png" \
        2> >(grep -v -e XDG_RUNTIME_DIR >&2)
    echo "$OUT/look_bigfont_summary.png"
    if [[ -n "$manager" ]]; then
        kill "$manager" 2>/dev/null || true # it may have ended on its own
    fi
}

ALL=(messages about help pictures report adding main desktop check running signing remember look)
for name in "${@:-${ALL[@]}}"; do
    "shot_$name"
done
