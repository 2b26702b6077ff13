pelorin_test(NAME test_space_model LABELS space space_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp LIBS pelorin_space)
