pelorin_test(NAME test_treemap LABELS treemap spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/treemap_cells_test.cpp ${CMAKE_CURRENT_LIST_DIR}/treemap_view_test.cpp
  LIBS pelorin_app Qt6::Test)
pelorin_test(NAME test_safetag LABELS safetag spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/safe_tag_test.cpp LIBS pelorin_app)
