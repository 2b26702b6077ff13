pelorin_test(NAME test_fd_io LABELS platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fd_io_test.cpp LIBS pelorin_sysroot)
