pelorin_test(NAME test_dupfinder LABELS dupfinder space
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dupfinder_test.cpp LIBS pelorin_space)
