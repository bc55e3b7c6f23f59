# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_overview ${CMAKE_CURRENT_LIST_DIR}/overview_bench.cpp)
target_compile_definitions(bench_overview PRIVATE PULSZONEN="$<TARGET_FILE:pulszonen>")
add_dependencies(bench_overview pulszonen)
