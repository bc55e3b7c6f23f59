# SPDX-License-Identifier: GPL-3.0-or-later
# Chart drawing and picture export against the floor of a one-colour picture.
add_executable(bench_chart ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp)
target_link_libraries(bench_chart PRIVATE charttools charttools_vector chart platform_core Qt6::Widgets)
