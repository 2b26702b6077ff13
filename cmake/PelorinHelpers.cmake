# pelorin_test(NAME <target> LABELS <label>... SOURCES <file>... LIBS <lib>... [ENV VAR=VALUE...] [TIMEOUT s]
#              [LAUNCHER <command>...])
# One test executable per unit, registered with CTest under its labels. Tests run
# with the offscreen platform unless a label says x11: those run on an X server and a
# session bus of their own (tests/support/x11-session). A launcher runs the test
# executable as its last argument (dbus-run-session -- for a private session bus).
function(pelorin_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;ENV;LAUNCHER" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    PELORIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELORIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PELORIN_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  set(launcher ${T_LAUNCHER})
  if("x11" IN_LIST T_LABELS)
    list(PREPEND launcher ${CMAKE_SOURCE_DIR}/tests/support/x11-session)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${launcher} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env QT_QPA_PLATFORM=offscreen ${T_ENV})
  if("x11" IN_LIST T_LABELS)
    set(env ${T_ENV})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# Collects the sources of a layer folder; files added later are picked up at the next build.
# Ninja's autogen step would not notice a Q_OBJECT header that a re-glob added: the
# file list is also written to a small list file of this directory, rewritten only
# when the list changes. Autogen depends on its directory's list files, so it runs
# again exactly then.
function(pelorin_glob_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  string(MD5 key "${dir}")
  set(listed ${CMAKE_BINARY_DIR}/source-lists/${key}.cmake)
  string(REPLACE ";" "\n# " lines "${srcs}")
  file(CONFIGURE OUTPUT ${listed} CONTENT "# ${lines}\n" @ONLY)
  include(${listed})
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# A library of the given sources (an interface library while it has no .cpp).
function(pelorin_layer_library_from name srcs)
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A library made of every source in its folder.
function(pelorin_layer_library name dir)
  pelorin_glob_sources(srcs ${dir})
  pelorin_layer_library_from(${name} "${srcs}" ${ARGN})
endfunction()

# Flags for the setuid tool and the code it links.
set(PELORIN_HARDEN_FLAGS -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fPIE)
set(PELORIN_HARDEN_LINK -pie -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
