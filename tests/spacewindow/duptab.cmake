pelorin_test(NAME test_dup_tab LABELS duptab spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dup_tab_test.cpp LIBS pelorin_app Qt6::Test)
