# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_zones ${CMAKE_CURRENT_LIST_DIR}/zones_bench.cpp)
target_link_libraries(bench_zones PRIVATE zones)

add_executable(bench_cli_table ${CMAKE_CURRENT_LIST_DIR}/cli_table_bench.cpp)
target_link_libraries(bench_cli_table PRIVATE cli_lib)
target_compile_definitions(bench_cli_table PRIVATE PULSZONEN="$<TARGET_FILE:pulszonen>")
add_dependencies(bench_cli_table pulszonen)
