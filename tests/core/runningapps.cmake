add_executable(runningapps_window ${CMAKE_CURRENT_LIST_DIR}/runningapps_window.cpp)
target_link_libraries(runningapps_window PRIVATE PkgConfig::XCB)
pelorin_test(NAME test_runningapps LABELS runningapps x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runningapps_test.cpp LIBS pelorin_core PkgConfig::XCB)
target_compile_definitions(test_runningapps PRIVATE RUNNINGAPPS_WINDOW="$<TARGET_FILE:runningapps_window>")
add_dependencies(test_runningapps runningapps_window)
