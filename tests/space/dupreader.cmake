pelorin_test(NAME test_dupreader LABELS dupfinder space
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dupreader_test.cpp LIBS pelorin_space)
