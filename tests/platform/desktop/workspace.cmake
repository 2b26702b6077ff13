# A stand-in file manager for the reveal test, on the test's private session bus.
add_executable(workspace_fake_filemanager ${CMAKE_CURRENT_LIST_DIR}/workspace_fake_filemanager.cpp)
target_link_libraries(workspace_fake_filemanager PRIVATE Qt6::Core Qt6::DBus)
pelorin_test(NAME test_workspace LABELS workspace platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workspace_test.cpp LIBS pelorin_desktop
  LAUNCHER dbus-run-session --)
target_compile_definitions(test_workspace PRIVATE FAKE_FILE_MANAGER="$<TARGET_FILE:workspace_fake_filemanager>")
add_dependencies(test_workspace workspace_fake_filemanager)
pelorin_test(NAME test_workspace_nobus LABELS workspace platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workspace_nobus_test.cpp LIBS pelorin_desktop)
