pelorin_test(NAME test_kept_file LABELS platform sampler
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kept_file_test.cpp LIBS pelorin_system)
