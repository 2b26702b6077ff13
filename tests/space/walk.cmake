pelorin_test(NAME test_space_walk LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/walk_test.cpp LIBS pelorin_space)
pelorin_test(NAME test_space_node_arena LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/node_arena_test.cpp LIBS pelorin_space)
