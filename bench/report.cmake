# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(bench_report PRIVATE report cli_gui)
