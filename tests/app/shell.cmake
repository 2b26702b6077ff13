pelorin_test(NAME test_toast LABELS toast app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toast_test.cpp LIBS pelorin_app Qt6::Test)
pelorin_test(NAME test_toast_x11 LABELS x11 toast_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toast_x11_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_title LABELS title app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/title_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_glyph LABELS glyph app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glyph_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_status_icon LABELS glyph app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_icon_test.cpp LIBS pelorin_app)
target_compile_definitions(test_status_icon PRIVATE PELORIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
pelorin_test(NAME test_statusitem LABELS statusitem app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusitem_test.cpp LIBS pelorin_app)
# RandR changes the screen's size as a display settings tool would.
pkg_check_modules(XCB_RANDR REQUIRED IMPORTED_TARGET xcb-randr)
pelorin_test(NAME test_statusitem_x11 LABELS x11 statusitem_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusitem_x11_test.cpp LIBS pelorin_app PkgConfig::XCB_RANDR)
pelorin_test(NAME test_popover LABELS popover app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popover_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_app_bar_x11 LABELS x11 statusitem_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_bar_x11_test.cpp LIBS Qt6::Core)
target_compile_definitions(test_app_bar_x11 PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_app_bar_x11 pelorin)
pelorin_test(NAME test_settings_shell LABELS settings_shell app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_shell_test.cpp LIBS pelorin_app Qt6::Test)
pelorin_test(NAME test_popover_x11 LABELS x11 popover_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popover_x11_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_popover_slow LABELS popover app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popover_slow_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_shell_hook LABELS shell_hook needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_hook_test.cpp LIBS pelorin_app)
add_dependencies(test_shell_hook kestrel)
pelorin_test(NAME test_quit LABELS quit needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quit_test.cpp LIBS pelorin_app)
add_dependencies(test_quit kestrel)
pelorin_test(NAME test_reactions LABELS reactions needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reactions_test.cpp LIBS pelorin_app Qt6::Test)
add_dependencies(test_reactions kestrel)
pelorin_test(NAME test_reactions_x11 LABELS x11 reactions_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reactions_x11_test.cpp LIBS pelorin_app PkgConfig::XCB)
pelorin_test(NAME test_startup LABELS startup app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp LIBS pelorin_app)
add_executable(instance_peer ${CMAKE_CURRENT_LIST_DIR}/instance_peer.cpp)
pelorin_test(NAME test_single_instance LABELS single_instance needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp LIBS pelorin_runtime pelorin_desktop)
target_compile_definitions(test_single_instance PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>"
  INSTANCE_PEER="$<TARGET_FILE:instance_peer>")
add_dependencies(test_single_instance pelorin instance_peer)
pelorin_test(NAME test_app_x11 LABELS x11 app_x11 needs-root app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_x11_test.cpp LIBS pelorin_core pelorin_runtime Qt6::Widgets PkgConfig::XCB TIMEOUT 240)
target_compile_definitions(test_app_x11 PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_app_x11 pelorin kestrel)
# The status item as a StatusNotifierItem: a fake watcher and the fake portal on a private bus.
add_executable(statusitem_fake_watcher ${CMAKE_CURRENT_LIST_DIR}/statusitem_fake_watcher.cpp)
target_link_libraries(statusitem_fake_watcher PRIVATE Qt6::Core Qt6::Gui Qt6::DBus)
pelorin_test(NAME test_statusitem_bus LABELS statusitem app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusitem_bus_test.cpp LIBS pelorin_app TIMEOUT 120)
target_compile_definitions(test_statusitem_bus PRIVATE FAKE_WATCHER="$<TARGET_FILE:statusitem_fake_watcher>"
  FAKE_PORTAL="$<TARGET_FILE:visual_fake_portal>")
add_dependencies(test_statusitem_bus statusitem_fake_watcher visual_fake_portal)
# The settings and onboarding windows under a real window manager (openbox).
pelorin_test(NAME test_window_hints_x11 LABELS x11 window_hints_x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_hints_x11_test.cpp LIBS pelorin_app PkgConfig::XCB)
