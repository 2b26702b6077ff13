pelorin_test(NAME test_map_tab LABELS maptab spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_tab_model_test.cpp ${CMAKE_CURRENT_LIST_DIR}/map_tab_view_test.cpp
  LIBS pelorin_app Qt6::Test)
