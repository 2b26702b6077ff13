pelorin_test(NAME test_layers LABELS layers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layers_test.cpp)
