pelorin_test(NAME test_defaults LABELS prefs platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/defaults_test.cpp LIBS pelorin_runtime pelorin_desktop)
