pelorin_test(NAME test_renderwatcher LABELS renderwatcher services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderwatcher_test.cpp LIBS pelorin_services)
add_executable(renderwatcher_spin ${CMAKE_CURRENT_LIST_DIR}/renderwatcher_spin.cpp)
set_target_properties(renderwatcher_spin PROPERTIES OUTPUT_NAME pelorin-spin)
pelorin_test(NAME test_renderwatcher_live LABELS renderwatcher slow services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderwatcher_live_test.cpp LIBS pelorin_services TIMEOUT 180)
target_compile_definitions(test_renderwatcher_live PRIVATE SPIN_PROGRAM="$<TARGET_FILE:renderwatcher_spin>")
add_dependencies(test_renderwatcher_live renderwatcher_spin)
# It judges the whole machine's load: nothing else may run beside it.
set_tests_properties(test_renderwatcher_live PROPERTIES RUN_SERIAL TRUE)
