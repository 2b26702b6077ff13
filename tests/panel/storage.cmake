pelorin_test(NAME test_storage_models LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_models_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_eject_flow LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eject_flow_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_storage_view LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_view_test.cpp LIBS pelorin_app Qt6::Test)
# Real ejects of a tmpfs in a private mount namespace (root; skipped where mounting is refused).
pelorin_test(NAME test_eject_root LABELS eject-root needs-root panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eject_root_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_eject_x11 LABELS x11 needs-root eject-x11 panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eject_x11_test.cpp LIBS pelorin_app TIMEOUT 180)
target_compile_definitions(test_eject_x11 PRIVATE PROBE_WINDOW="$<TARGET_FILE:desktopapps_window>")
add_dependencies(test_eject_x11 desktopapps_window)
