# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_stop: the time from Esc to the ready state when Check all of a long list is broken off,
# and when the status line first says that the run stops. Not a test.
add_executable(bench_stop ${CMAKE_CURRENT_LIST_DIR}/stop_bench.cpp)
target_link_libraries(bench_stop PRIVATE quelt_mainwin quelt_warnings)
