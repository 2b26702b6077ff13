pelorin_test(NAME test_scan_store LABELS space scan_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_store_test.cpp LIBS pelorin_space TIMEOUT 120)
