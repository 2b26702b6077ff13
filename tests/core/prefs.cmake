pelorin_test(NAME test_prefs LABELS prefs core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prefs_test.cpp LIBS pelorin_core Qt6::Test)
