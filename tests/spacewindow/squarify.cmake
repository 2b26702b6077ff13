pelorin_test(NAME test_squarify LABELS squarify spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/squarify_test.cpp LIBS pelorin_app)
