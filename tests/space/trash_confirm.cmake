pelorin_test(NAME test_trash_confirm LABELS trash space
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trash_confirm_test.cpp LIBS pelorin_space)
