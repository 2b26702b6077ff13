pelorin_test(NAME test_netwatch LABELS netwatch app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netwatch_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_netlink LABELS netlink needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netlink_test.cpp LIBS pelorin_app)
