pelorin_test(NAME test_space_listing LABELS space space_listing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listing_test.cpp LIBS pelorin_space)
