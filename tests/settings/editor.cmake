# The settings pages' row controls, the flow of hidden-item chips and the panel editor board.
pelorin_test(NAME test_settings_editor LABELS editor settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flow_layout_test.cpp ${CMAKE_CURRENT_LIST_DIR}/row_controls_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/panel_editor_model_test.cpp ${CMAKE_CURRENT_LIST_DIR}/panel_editor_test.cpp
  LIBS pelorin_app Qt6::Test)
