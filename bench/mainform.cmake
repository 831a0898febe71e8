# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_mainform: opening (read + show), painting, scrolling and selecting a 1,000,000-entry
# list in the main window, offscreen. Not a test.
add_executable(bench_mainform ${CMAKE_CURRENT_LIST_DIR}/mainform_bench.cpp)
target_link_libraries(bench_mainform PRIVATE quelt_mainwin quelt_warnings)
