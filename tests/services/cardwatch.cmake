pelorin_test(NAME test_cardwatch LABELS cardwatch needs-root services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cardwatch_test.cpp LIBS pelorin_services)
