pelorin_test(NAME test_flyout LABELS flyout panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flyout_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_flyout_x11 LABELS x11 flyout-x11 panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flyout_x11_test.cpp LIBS pelorin_app TIMEOUT 180)
