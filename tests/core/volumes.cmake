pelorin_test(NAME test_volumes LABELS volumes sampler core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/volumes_test.cpp LIBS pelorin_core)
pelorin_test(NAME test_volumes_mount LABELS volumes needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/volumes_mount_test.cpp LIBS pelorin_core)
