pelorin_test(NAME test_entry_dispatch LABELS entry app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_dispatch_test.cpp LIBS pelorin_app)
