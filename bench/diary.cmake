# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_diary ${CMAKE_CURRENT_LIST_DIR}/diary_import_bench.cpp)
target_link_libraries(bench_diary PRIVATE diary)
add_dependencies(bench_diary pulszonen)
target_compile_definitions(bench_diary PRIVATE
  PULSZONEN="$<TARGET_FILE:pulszonen>"
  FIT_NODE_DIR="${CMAKE_BINARY_DIR}/node"
  FITSDK_SH="${PROJECT_SOURCE_DIR}/sessions/tests/fixtures/fitsdk.sh"
  PG_SERVER_SH="${PROJECT_SOURCE_DIR}/diary/tests/pg-server.sh")
