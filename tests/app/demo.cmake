pelorin_test(NAME test_demowriter LABELS demowriter app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demowriter_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_demo_recording LABELS demorecording app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_recording_test.cpp LIBS pelorin_app)
# On a screen of scale 1.25 the frame's odd width is rounded up.
add_test(NAME test_demo_recording_scaled COMMAND test_demo_recording --gtest_filter=*FrameSizeFollowsTheScreenScale)
set_tests_properties(test_demo_recording_scaled PROPERTIES LABELS "demorecording;app" TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.25")
# Runs the real program on Xvfb: 2 s of start, 7.4 s of recording; then 10 s of nothing.
pelorin_test(NAME test_demorun_x11 LABELS demorun x11 app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demorun_x11_test.cpp LIBS pelorin_app)
target_compile_definitions(test_demorun_x11 PRIVATE PELORIN_EXE="$<TARGET_FILE:pelorin>")
add_dependencies(test_demorun_x11 pelorin)
# Both load the encoder module from beside their program, as the app does.
foreach(t test_demowriter test_demo_recording)
  add_dependencies(${t} pelorin_demo)
  add_custom_command(TARGET ${t} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pelorin_demo> $<TARGET_FILE_DIR:${t}>)
endforeach()
