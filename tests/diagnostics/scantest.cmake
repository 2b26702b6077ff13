pelorin_test(NAME test_scantest_report LABELS scantest diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scantest_report_test.cpp LIBS pelorin_app)
