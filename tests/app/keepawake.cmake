pelorin_test(NAME test_keepawake LABELS keepawake app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keepawake_test.cpp LIBS pelorin_app)
