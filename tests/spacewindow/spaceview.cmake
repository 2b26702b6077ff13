pelorin_test(NAME test_space_view LABELS spaceview spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/space_view_test.cpp LIBS pelorin_app Qt6::Test)
