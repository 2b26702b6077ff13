pelorin_test(NAME test_hotkey LABELS hotkey services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_test.cpp LIBS pelorin_services)

# Another X client that holds the combination first.
add_executable(hotkey_grabber ${CMAKE_CURRENT_LIST_DIR}/hotkey_grabber.cpp)
target_link_libraries(hotkey_grabber PRIVATE PkgConfig::XCB)
pelorin_test(NAME test_hotkey_x11 LABELS hotkey_x11 x11 services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_x11_test.cpp LIBS pelorin_services PkgConfig::XCB)
target_compile_definitions(test_hotkey_x11 PRIVATE HOTKEY_GRABBER="$<TARGET_FILE:hotkey_grabber>")
add_dependencies(test_hotkey_x11 hotkey_grabber)
