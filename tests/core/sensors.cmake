pelorin_test(NAME test_sensors_temps LABELS sensors sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sensors_temps_test.cpp LIBS pelorin_core
  # Fixed for the whole run: the sampler's health query reads it on a pool thread.
  ENV PELORIN_SYSROOT=${CMAKE_SOURCE_DIR}/tests/fixtures/sensors-laptop-charge)
pelorin_test(NAME test_sensors_battery LABELS sensors sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sensors_battery_test.cpp LIBS pelorin_core)
