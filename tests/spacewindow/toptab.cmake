# Reveals go to the stand-in file manager of the workspace tests, on a private session bus.
pelorin_test(NAME test_top_tab LABELS toptab spacewindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/top_tab_test.cpp LIBS pelorin_app Qt6::Test
  LAUNCHER dbus-run-session --)
target_compile_definitions(test_top_tab PRIVATE FAKE_FILE_MANAGER="$<TARGET_FILE:workspace_fake_filemanager>")
add_dependencies(test_top_tab workspace_fake_filemanager)
