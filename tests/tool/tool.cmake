# The real kestrel binary against fixture key tables.
pelorin_test(NAME test_kestrel LABELS tool needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kestrel_test.cpp LIBS pelorin_platform pelorin_device)
pelorin_test(NAME test_kestrel_privileges LABELS tool needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kestrel_privileges_test.cpp LIBS pelorin_platform pelorin_device)
pelorin_test(NAME test_kestrel_binary LABELS tool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kestrel_binary_test.cpp LIBS pelorin_platform)
foreach(t test_kestrel test_kestrel_privileges test_kestrel_binary)
  add_dependencies(${t} kestrel)
  target_compile_definitions(${t} PRIVATE KESTREL_PATH="$<TARGET_FILE:kestrel>")
endforeach()
if(PELORIN_SANITIZE)
  target_compile_definitions(test_kestrel_privileges PRIVATE KESTREL_SANITIZED=1)
endif()

# The tool's write functions: encodings and the fan mode key.
pelorin_test(NAME test_smc_write LABELS tool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smc_write_test.cpp ${CMAKE_SOURCE_DIR}/tool/smc_write.cpp
  LIBS pelorin_smc)

# Saved originals of the real kestrel as installed, in a private mount namespace.
pelorin_test(NAME test_kestrel_saves LABELS tool needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kestrel_saves_test.cpp LIBS pelorin_platform)
add_dependencies(test_kestrel_saves kestrel)
target_compile_definitions(test_kestrel_saves PRIVATE KESTREL_PATH="$<TARGET_FILE:kestrel>")
