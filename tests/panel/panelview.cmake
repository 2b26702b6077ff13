pelorin_test(NAME test_panel_models LABELS panelview panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_models_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_panel_view LABELS panelview panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_view_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_panel_live_x11 LABELS x11 panelview-x11 panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_live_x11_test.cpp LIBS pelorin_app TIMEOUT 180)
target_compile_definitions(test_panel_live_x11 PRIVATE PELORIN_APP="$<TARGET_FILE:pelorin>")
add_dependencies(test_panel_live_x11 pelorin)
