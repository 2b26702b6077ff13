pelorin_test(NAME test_diskusers LABELS diskusers core needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diskusers_test.cpp LIBS pelorin_core)
