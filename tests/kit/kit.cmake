# The shared small views and styles.
pelorin_test(NAME test_kit_views LABELS kit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kit_views_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/kit_sheet_test.cpp
  LIBS pelorin_kit Qt6::Test)
