# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_format: times Read, Write and GetHash of verification lists of 100,000 and 200,000
# entries and prints the ratio of the two sizes for each (linear work gives about 2).
add_executable(bench_format ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(bench_format PRIVATE quelt_core quelt_warnings)
