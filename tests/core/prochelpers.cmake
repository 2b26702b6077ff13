pelorin_test(NAME test_prochelpers LABELS prochelpers core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prochelpers_test.cpp LIBS pelorin_core)
