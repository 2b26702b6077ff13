pelorin_test(NAME test_readers LABELS readers sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/readers_test.cpp LIBS pelorin_core)
