pelorin_test(NAME test_snapshot_samples LABELS snapshots diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_samples_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_snapshot_render LABELS snapshots diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_render_test.cpp LIBS pelorin_app)
# Runs the real program: offscreen, and on the X server of xvfb-run.
pelorin_test(NAME test_snapshot_run LABELS snapshots snapshotrun diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_run_test.cpp LIBS pelorin_app)
target_compile_definitions(test_snapshot_run PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_snapshot_run pelorin)
pelorin_test(NAME test_snapshot_run_x11 LABELS snapshotrun x11 diagnostics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_run_test.cpp LIBS pelorin_app)
target_compile_definitions(test_snapshot_run_x11 PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>" SNAPSHOT_PLATFORM="xcb")
add_dependencies(test_snapshot_run_x11 pelorin)
