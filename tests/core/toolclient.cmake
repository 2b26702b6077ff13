pelorin_test(NAME test_toolclient LABELS toolclient needs-root core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolclient_test.cpp LIBS pelorin_core)
