# The hw backends on fixture sysfs trees.
pelorin_test(NAME test_hw_smc LABELS hwsmc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hw_smc_test.cpp LIBS pelorin_smc)
pelorin_test(NAME test_hw_kestrel LABELS hwsmc needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hw_kestrel_test.cpp LIBS pelorin_platform)
add_dependencies(test_hw_kestrel kestrel)
target_compile_definitions(test_hw_kestrel PRIVATE KESTREL_PATH="$<TARGET_FILE:kestrel>")
