pelorin_test(NAME test_scantest_report LABELS scantest diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scantest_report_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_scantest_run LABELS scantest diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scantest_run_test.cpp LIBS pelorin_app)
# Runs the real program.
target_compile_definitions(test_scantest_run PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_scantest_run pelorin)
# A btrfs start-up volume in a mount namespace of the test's own: root only, skipped otherwise.
pelorin_test(NAME test_scantest_btrfs LABELS scantest diagnostics needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scantest_btrfs_test.cpp LIBS pelorin_app)
target_compile_definitions(test_scantest_btrfs PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>"
  PELORIN_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_scantest_btrfs pelorin)
# Saves on a full tmpfs in a mount namespace of the test's own: root only, skipped otherwise.
pelorin_test(NAME test_full_disk LABELS fulldisk diagnostics needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/full_disk_test.cpp LIBS pelorin_app)
target_compile_definitions(test_full_disk PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_full_disk pelorin)
