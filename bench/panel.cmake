add_executable(bench_panel ${CMAKE_CURRENT_LIST_DIR}/panel_bench.cpp)
target_link_libraries(bench_panel PRIVATE pelorin_app benchmark::benchmark)
target_compile_definitions(bench_panel PRIVATE PELORIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
