# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_season ${CMAKE_CURRENT_LIST_DIR}/season_bench.cpp)
target_link_libraries(bench_season PRIVATE report cli_gui)
