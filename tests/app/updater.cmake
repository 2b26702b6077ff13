pelorin_test(NAME test_update_feed LABELS updater app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_feed_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_updater LABELS updater app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_update_dialog LABELS updater app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_dialog_test.cpp LIBS pelorin_app)
