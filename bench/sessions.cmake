# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_sessions ${CMAKE_CURRENT_LIST_DIR}/sessions_bench.cpp)
target_link_libraries(bench_sessions PRIVATE sessions)
add_dependencies(bench_sessions pulszonen)
target_compile_definitions(bench_sessions PRIVATE
  PULSZONEN="$<TARGET_FILE:pulszonen>"
  FIT_NODE_DIR="${CMAKE_BINARY_DIR}/node"
  FITSDK_SH="${PROJECT_SOURCE_DIR}/sessions/tests/fixtures/fitsdk.sh")
