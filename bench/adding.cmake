# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_adding: the main window's Add command on directory trees of 50,000 and 100,000
# files, and its Delete command on 25,000 of 50,000 and 50,000 of 100,000 selected rows;
# prints the times and the ratio of the two sizes (linear work gives about 2).
add_executable(bench_adding ${CMAKE_CURRENT_LIST_DIR}/adding_bench.cpp)
target_link_libraries(bench_adding PRIVATE quelt_mainwin quelt_warnings)
