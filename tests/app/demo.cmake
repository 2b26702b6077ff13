pelorin_test(NAME test_demowriter LABELS demowriter app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demowriter_test.cpp LIBS pelorin_app)
