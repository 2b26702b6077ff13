# Runs the real program for its three 22-s measurements.
pelorin_test(NAME test_bench_run LABELS benchmode slow diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_run_test.cpp LIBS pelorin_app)
target_compile_definitions(test_bench_run PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_bench_run pelorin)
# Where the benchmark's panel window goes on a real X server.
pelorin_test(NAME test_bench_window_x11 LABELS x11 bench_window_x11 diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_window_x11_test.cpp LIBS pelorin_app PkgConfig::XCB)
