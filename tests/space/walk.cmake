pelorin_test(NAME test_space_walk LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/walk_test.cpp LIBS pelorin_space)
pelorin_test(NAME test_space_node_arena LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/node_arena_test.cpp LIBS pelorin_space)
# Mounts in a mount namespace of the test's own: root only, skipped otherwise.
pelorin_test(NAME test_space_mounts LABELS space space_walk needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mounts_test.cpp LIBS pelorin_space)
pelorin_test(NAME test_space_disk_reads LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/disk_reads_test.cpp LIBS pelorin_space)
pelorin_test(NAME test_space_walk_team LABELS space space_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/walk_team_test.cpp LIBS pelorin_space)
