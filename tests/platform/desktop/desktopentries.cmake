pelorin_test(NAME test_desktop_exec LABELS desktopapps platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_exec_test.cpp LIBS pelorin_desktop)
pelorin_test(NAME test_route_messages LABELS netlink platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/route_messages_test.cpp LIBS pelorin_desktop)
