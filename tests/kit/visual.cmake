# The visual foundation: colours, curves, fonts, symbols and per-window schemes.
pelorin_test(NAME test_visual LABELS visual kit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp ${CMAKE_CURRENT_LIST_DIR}/motion_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp ${CMAKE_CURRENT_LIST_DIR}/symbols_test.cpp
  LIBS pelorin_kit)
# The same binary at twice the device pixel ratio: geometry and text scale together.
add_test(NAME test_visual_scale2 COMMAND test_visual)
set_tests_properties(test_visual_scale2 PROPERTIES LABELS "visual;kit" TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")

# The portal's colour scheme and animation setting, on a private bus.
add_executable(visual_fake_portal ${CMAKE_CURRENT_LIST_DIR}/fake_portal.cpp)
target_link_libraries(visual_fake_portal PRIVATE Qt6::Core Qt6::DBus)
pelorin_test(NAME test_visual_portal LABELS visual kit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/portal_test.cpp LIBS pelorin_kit TIMEOUT 120)
target_compile_definitions(test_visual_portal PRIVATE FAKE_PORTAL="$<TARGET_FILE:visual_fake_portal>")
add_dependencies(test_visual_portal visual_fake_portal)
