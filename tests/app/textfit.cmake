# Every view's texts fit in the six languages.
pelorin_test(NAME test_text_fit LABELS textfit app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_fit_test.cpp LIBS pelorin_app)
