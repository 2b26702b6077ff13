pelorin_test(NAME test_selftest_report LABELS selftest diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selftest_report_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_selftest_freshness LABELS selftest diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selftest_freshness_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_selftest_freshness_tmpfs LABELS selftest diagnostics needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selftest_freshness_tmpfs_test.cpp LIBS pelorin_app)
# Runs the real program: each run sleeps 4 s and writes 300 MB.
pelorin_test(NAME test_selftest_run LABELS selftest diagnostics slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selftest_run_test.cpp LIBS pelorin_app)
target_compile_definitions(test_selftest_run PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_selftest_run pelorin)
