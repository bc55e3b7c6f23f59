# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_soak ${CMAKE_CURRENT_LIST_DIR}/soak_bench.cpp)
target_link_libraries(bench_soak PRIVATE forms_lib)
