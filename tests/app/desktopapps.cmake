# A small X11 application the tests start, activate, close and launch.
add_executable(desktopapps_window ${CMAKE_CURRENT_LIST_DIR}/desktopapps_window.cpp)
target_link_libraries(desktopapps_window PRIVATE PkgConfig::XCB)
set_target_properties(desktopapps_window PROPERTIES OUTPUT_NAME pelorin-probe-window)
pelorin_test(NAME test_desktopapps LABELS desktopapps x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktopapps_test.cpp LIBS pelorin_app PkgConfig::XCB)
target_compile_definitions(test_desktopapps PRIVATE PROBE_WINDOW="$<TARGET_FILE:desktopapps_window>")
add_dependencies(test_desktopapps desktopapps_window)
