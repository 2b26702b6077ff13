pelorin_test(NAME test_entry_dispatch LABELS entry app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_dispatch_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_entry_run LABELS entry app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_run_test.cpp LIBS pelorin_app)
# Runs the real program.
target_compile_definitions(test_entry_run PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_entry_run pelorin)
