pelorin_test(NAME test_charge LABELS charge core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/charge_limiter_test.cpp LIBS pelorin_core Qt6::Test)
pelorin_test(NAME test_charge_kestrel LABELS charge needs-root core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/charge_kestrel_test.cpp LIBS pelorin_core)
if(TARGET kestrel)
  add_dependencies(test_charge_kestrel kestrel)
endif()
