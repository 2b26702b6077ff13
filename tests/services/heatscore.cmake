pelorin_test(NAME test_heatscore LABELS heatscore services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/heatscore_test.cpp LIBS pelorin_services)
