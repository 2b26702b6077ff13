pelorin_test(NAME test_histories LABELS histories services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/histories_load_test.cpp ${CMAKE_CURRENT_LIST_DIR}/histories_battery_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/histories_support.h
  LIBS pelorin_services)
