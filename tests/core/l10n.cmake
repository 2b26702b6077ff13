pelorin_test(NAME test_l10n LABELS l10n core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/l10n_test.cpp ${CMAKE_CURRENT_LIST_DIR}/l10n_format_test.cpp
  LIBS pelorin_core)
