pelorin_test(NAME test_trash LABELS trash platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trash_test.cpp LIBS pelorin_storage)
pelorin_test(NAME test_trash_mounts LABELS trash platform needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trash_mounts_test.cpp LIBS pelorin_storage)
