pelorin_test(NAME test_dispatch LABELS dispatch platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp LIBS pelorin_runtime)
pelorin_test(NAME test_spawn LABELS spawn platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spawn_test.cpp LIBS pelorin_runtime)
pelorin_test(NAME test_paths LABELS platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_sysroot_test.cpp LIBS pelorin_runtime)
pelorin_test(NAME test_arena_idle LABELS dispatch platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/arena_idle_test.cpp LIBS pelorin_runtime)
