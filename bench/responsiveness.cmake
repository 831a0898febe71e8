# bench_responsiveness: the longest gap between event-loop turns during Check all of one large
# file, and the time from Esc to the end of the command, offscreen. Not a test.
add_executable(bench_responsiveness ${CMAKE_CURRENT_LIST_DIR}/responsiveness_bench.cpp)
target_link_libraries(bench_responsiveness PRIVATE quelt_mainwin quelt_warnings)
