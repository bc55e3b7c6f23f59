# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program: start-up against a bare Qt window, an input change against a plain
# repaint and one frame.
add_executable(bench_forms_bare_window ${CMAKE_CURRENT_LIST_DIR}/forms_bare_window.cpp)
target_link_libraries(bench_forms_bare_window PRIVATE Qt6::Widgets)
add_executable(bench_forms ${CMAKE_CURRENT_LIST_DIR}/forms_bench.cpp)
target_link_libraries(bench_forms PRIVATE forms_lib)
target_compile_definitions(bench_forms PRIVATE
                           VZ_BARE_WINDOW="$<TARGET_FILE:bench_forms_bare_window>")
add_dependencies(bench_forms bench_forms_bare_window)

# The session window: opening a 10-hour recording against the empty window, and its resize
# repaint at 1920 x 1080, on one core.
add_executable(bench_session_window ${CMAKE_CURRENT_LIST_DIR}/session_window_bench.cpp)
target_link_libraries(bench_session_window PRIVATE forms_lib)
target_compile_definitions(bench_session_window PRIVATE
  FIT_NODE_DIR="${CMAKE_BINARY_DIR}/node"
  FITSDK_SH="${PROJECT_SOURCE_DIR}/sessions/tests/fixtures/fitsdk.sh")
