pelorin_test(NAME test_text_lines LABELS platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_lines_test.cpp LIBS pelorin_sysroot)
