# A stand-in UDisks2 for the eject test, on a private dbus-daemon.
add_executable(fake_udisks ${CMAKE_CURRENT_LIST_DIR}/fake_udisks.cpp)
target_link_libraries(fake_udisks PRIVATE Qt6::Core Qt6::DBus)
pelorin_test(NAME test_volume_eject LABELS storage eject platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/volume_eject_test.cpp LIBS pelorin_storage TIMEOUT 120)
target_compile_definitions(test_volume_eject PRIVATE FAKE_UDISKS="$<TARGET_FILE:fake_udisks>")
add_dependencies(test_volume_eject fake_udisks)
