# The installed form: desktop entry and metainfo checked by their validators,
# `cmake --install` into a throw-away tree, and the Debian package unpacked into a
# throw-away root, whose own pelorin then runs its self-test.
pelorin_test(NAME test_install LABELS install layout TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp LIBS pelorin_core Qt6::Core)
string(JOIN "," icon_sizes ${PELORIN_ICON_SIZES})
target_compile_definitions(test_install PRIVATE
  CMAKE_EXE="${CMAKE_COMMAND}" CPACK_EXE="${CMAKE_CPACK_COMMAND}"
  ICON_SIZES="${icon_sizes}")
add_dependencies(test_install pelorin kestrel)
