# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_newfiles: the search for new files against the core check of the same list, warm
# page cache (run by bench/newfiles_vs_check.sh, which builds the tree and the list).
add_executable(bench_newfiles ${CMAKE_CURRENT_LIST_DIR}/newfiles_bench.cpp)
target_link_libraries(bench_newfiles PRIVATE quelt_core quelt_warnings)
