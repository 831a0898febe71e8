# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_check: reading a list and RunCheck over it with no window, as the headless check runs
# (bench/engine_vs_tools.sh times it beside the program and the system's tools). Not a test.
add_executable(bench_check ${CMAKE_CURRENT_LIST_DIR}/check_bench.cpp)
target_link_libraries(bench_check PRIVATE quelt_core quelt_warnings)
