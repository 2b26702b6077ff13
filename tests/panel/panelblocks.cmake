pelorin_test(NAME test_panel_blocks LABELS panelblocks panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_blocks_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_panel_blocks_view LABELS panelblocks panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_blocks_view_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_fan_outcomes LABELS panelblocks panel needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fan_outcomes_test.cpp LIBS pelorin_app)
add_dependencies(test_fan_outcomes kestrel)
