# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# bench_hash: hashes the files it is given through HashFile and prints sha256sum-style
# lines; bench/hash_vs_tools.sh times it against the system's tools. Not a test.
add_executable(bench_hash ${CMAKE_CURRENT_LIST_DIR}/hash_bench.cpp)
target_link_libraries(bench_hash PRIVATE hash quelt_warnings)
