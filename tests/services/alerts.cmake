pelorin_test(NAME test_alerts LABELS alerts services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_test.cpp LIBS pelorin_services)
