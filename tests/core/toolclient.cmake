pelorin_test(NAME test_toolclient LABELS toolclient needs-root core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolclient_test.cpp LIBS pelorin_core)
add_dependencies(test_toolclient kestrel)
target_compile_definitions(test_toolclient PRIVATE KESTREL_PATH="$<TARGET_FILE:kestrel>")
