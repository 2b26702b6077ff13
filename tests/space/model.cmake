pelorin_test(NAME test_space_model LABELS space space_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp LIBS pelorin_space)
pelorin_test(NAME test_space_node_path LABELS space space_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/node_path_test.cpp LIBS pelorin_space)
