pelorin_test(NAME test_cardwatch LABELS cardwatch needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cardwatch_test.cpp LIBS pelorin_app)
