pelorin_test(NAME test_smc LABELS smc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smc_test.cpp LIBS pelorin_smc)
pelorin_test(NAME test_smc_key_table LABELS smc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smc_key_table_test.cpp LIBS pelorin_device)
pelorin_test(NAME test_hid LABELS smc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid_test.cpp LIBS pelorin_smc
  ENV PELORIN_HID=file:${CMAKE_SOURCE_DIR}/tests/fixtures/hid-basic/services.txt)

# A second process that writes one key through the device.
add_executable(smc_test_writer ${CMAKE_CURRENT_LIST_DIR}/smc_test_writer.cpp)
target_link_libraries(smc_test_writer PRIVATE pelorin_smc)
pelorin_test(NAME test_smc_processes LABELS smc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smc_processes_test.cpp LIBS pelorin_smc pelorin_platform)
add_dependencies(test_smc_processes smc_test_writer)
target_compile_definitions(test_smc_processes PRIVATE SMC_TEST_WRITER="$<TARGET_FILE:smc_test_writer>")

pelorin_test(NAME test_smc_no_qt LABELS smc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smc_no_qt_test.cpp LIBS pelorin_platform)
target_compile_definitions(test_smc_no_qt PRIVATE
  SMC_LIBS="$<TARGET_FILE:pelorin_smc>:$<TARGET_FILE:pelorin_device>:$<TARGET_FILE:pelorin_sysroot>")
