pelorin_test(NAME test_netwatch LABELS netwatch services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netwatch_test.cpp LIBS pelorin_services)
pelorin_test(NAME test_netlink LABELS netlink needs-root services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netlink_test.cpp LIBS pelorin_services)
