# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_cli_names ${CMAKE_CURRENT_LIST_DIR}/cli_names_bench.cpp)
target_link_libraries(bench_cli_names PRIVATE cli_lib)
