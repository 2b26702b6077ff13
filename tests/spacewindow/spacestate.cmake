pelorin_test(NAME test_space_state LABELS spacestate spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/space_model_test.cpp LIBS pelorin_app Qt6::Test)
