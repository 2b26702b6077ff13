pelorin_test(NAME test_snapshot LABELS sampler snapshot core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_test.cpp LIBS pelorin_core)
