pelorin_test(NAME test_space_view LABELS spaceview spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/space_view_test.cpp LIBS pelorin_app Qt6::Test)
pelorin_test(NAME test_space_window_x11 LABELS x11 windowopen
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/space_window_x11_test.cpp LIBS pelorin_app)
