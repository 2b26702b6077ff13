pelorin_test(NAME test_cards LABELS cards panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_test.cpp LIBS pelorin_app ENV TZ=CST-8)
