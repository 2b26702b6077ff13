pelorin_test(NAME test_log LABELS log core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_writer_test.cpp LIBS pelorin_core)
