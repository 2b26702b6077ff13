pelorin_test(NAME test_fancontrol LABELS fancontrol needs-root core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fancontrol_test.cpp LIBS pelorin_core Qt6::Test)
if(TARGET kestrel)
  add_dependencies(test_fancontrol kestrel)
endif()
