# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_responsiveness: the longest gap between event-loop turns during Check all of one large
# file, and the time from Esc to the end of the command, offscreen. Not a test.
add_executable(bench_responsiveness ${CMAKE_CURRENT_LIST_DIR}/responsiveness_bench.cpp)
target_link_libraries(bench_responsiveness PRIVATE quelt_mainwin quelt_warnings)
