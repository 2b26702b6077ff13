pelorin_test(NAME test_disk_card_model LABELS diskcard panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_card_model_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_disk_flyout LABELS diskcard panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_flyout_test.cpp LIBS pelorin_app)
