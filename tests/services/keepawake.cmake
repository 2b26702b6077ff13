pelorin_test(NAME test_keepawake LABELS keepawake services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keepawake_test.cpp LIBS pelorin_services)

# A fake logind (and session manager) for the bus test, on a private dbus-daemon.
add_executable(keepawake_fake_logind ${CMAKE_CURRENT_LIST_DIR}/keepawake_fake_logind.cpp)
target_link_libraries(keepawake_fake_logind PRIVATE Qt6::Core Qt6::DBus)
pelorin_test(NAME test_keepawake_dbus LABELS keepawake services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keepawake_dbus_test.cpp LIBS pelorin_services TIMEOUT 120)
target_compile_definitions(test_keepawake_dbus PRIVATE FAKE_LOGIND="$<TARGET_FILE:keepawake_fake_logind>")
add_dependencies(test_keepawake_dbus keepawake_fake_logind)
