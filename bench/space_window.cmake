# The disk-space window's memory and progress cost over a large scan result.
add_executable(space_window_bench ${CMAKE_CURRENT_LIST_DIR}/space_window_bench.cpp)
target_link_libraries(space_window_bench PRIVATE pelorin_app)
