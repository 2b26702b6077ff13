pelorin_test(NAME test_format LABELS format core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/format_test.cpp LIBS pelorin_core
  ENV LC_ALL=en_US.UTF-8)
# The same tests under a comma-decimal locale: only the grouping of formatCount may change.
add_test(NAME test_format_de COMMAND test_format)
set_tests_properties(test_format_de PROPERTIES LABELS "format;core" TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8")
