pelorin_test(NAME test_trash_flows LABELS trashflow spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trash_flows_test.cpp LIBS pelorin_app Qt6::Test)
