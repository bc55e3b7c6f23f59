# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_season ${CMAKE_CURRENT_LIST_DIR}/season_bench.cpp)
target_link_libraries(bench_season PRIVATE report cli_gui)

# The season window to first paint, with 1,000 sessions over 104 weeks against none.
add_executable(bench_season_window ${CMAKE_CURRENT_LIST_DIR}/season_window_bench.cpp)
target_link_libraries(bench_season_window PRIVATE forms_lib)
