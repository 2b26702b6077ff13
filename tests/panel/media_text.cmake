pelorin_test(NAME test_media_text LABELS mediatext panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_text_test.cpp LIBS pelorin_app)
