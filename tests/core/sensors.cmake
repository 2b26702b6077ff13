pelorin_test(NAME test_sensors_temps LABELS sensors sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sensors_temps_test.cpp LIBS pelorin_core)
pelorin_test(NAME test_sensors_battery LABELS sensors sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sensors_battery_test.cpp LIBS pelorin_core)
