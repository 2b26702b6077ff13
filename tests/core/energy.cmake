pelorin_test(NAME test_energy LABELS energy core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/energy_test.cpp LIBS pelorin_core)
