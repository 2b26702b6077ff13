pelorin_test(NAME test_window_placement LABELS window_placement platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_placement_test.cpp LIBS pelorin_desktop pelorin_kit)
