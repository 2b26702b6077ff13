pelorin_test(NAME test_safety LABELS safety space
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/safety_test.cpp LIBS pelorin_space)
