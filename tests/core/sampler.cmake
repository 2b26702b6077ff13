pelorin_test(NAME test_sampler LABELS sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampler_test.cpp LIBS pelorin_core Qt6::Test)
