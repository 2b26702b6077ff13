# The settings window's content: tab bar, pages and what their controls do.
pelorin_test(NAME test_settings_pages LABELS settings needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/settings_pages_test.cpp
  LIBS pelorin_app Qt6::Test)
